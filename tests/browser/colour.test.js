"use strict";
// Colours everyone can tell apart: the legend's and the bodies' colours stay
// apart under the common colour-vision deficiencies, the length scale's
// lightness grows evenly, each cue has a pattern beside its colour, the
// panel follows a dark system theme, and forced colours keep the swatches.
const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const h = require("./harness.js");

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { if (browser) await browser.close(); });

// How a colour is seen with each deficiency at full severity (Machado,
// Oliveira and Fernandes 2009, in linear RGB), as CIE L*a*b*.
const DEFICIENCIES = {
  normal: [[1, 0, 0], [0, 1, 0], [0, 0, 1]],
  protanopia: [[0.152286, 1.052583, -0.204868], [0.114503, 0.786281, 0.099216], [-0.003882, -0.048116, 1.051998]],
  deuteranopia: [[0.367322, 0.860646, -0.227968], [0.280085, 0.672501, 0.047413], [-0.011820, 0.042940, 0.968881]],
  tritanopia: [[1.255528, -0.076749, -0.178779], [-0.078411, 0.930809, 0.147602], [0.004733, 0.691367, 0.303900]],
};
const linear = (c) => { c /= 255; return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
function lab(rgb, matrix = DEFICIENCIES.normal) {
  const l = rgb.map(linear);
  const [r, g, b] = matrix.map((row) => Math.min(1, Math.max(0, row[0] * l[0] + row[1] * l[1] + row[2] * l[2])));
  const x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047, y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  const f = (t) => (t > 0.008856 ? Math.cbrt(t) : 7.787 * t + 16 / 116);
  return [116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))];
}
const apart = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
const rgbOf = (css) => css.match(/\d+/g).slice(0, 3).map(Number);

async function opened(text, name) {
  return h.open(browser, h.makePage(text, name).html);
}

describe("the colours", () => {
  it("stay apart under protanopia, deuteranopia and tritanopia", async () => {
    const moon = (prefix, x) => h.generate(3, 6, prefix).replace(
      `name\t\t{ "${prefix} position" }\n\texpression\t{ vector { 0, 0, 0 } }`,
      `name\t\t{ "${prefix} position" }\n\texpression\t{ vector { ${x}, 0, 0 } }`);
    const { page, trouble } = await opened(h.merge([h.generate(3, 6), moon("moon", 3), moon("rock", 6)]), "three.scene");
    try {
      const legend = Object.fromEntries(await page.$$eval("#legend > span", (items) => items.map((x) =>
        [x.textContent.trim(), getComputedStyle(x.querySelector(".swatch")).backgroundColor])));
      const bodies = await page.$$eval("#bodies .swatch", (l) => l.map((x) => getComputedStyle(x).backgroundColor));
      assert.equal(bodies.length, 3);
      const colour = (words) => rgbOf(Object.entries(legend).find(([k]) => k.startsWith(words))[1]);
      const named = {
        outer: colour("outer side"), inner: colour("inner side"), open: colour("open edge"),
        problem: colour("has a problem"), selected: colour("selected"),
        "body 1": rgbOf(bodies[0]), "body 2": rgbOf(bodies[1]), "body 3": rgbOf(bodies[2]),
      };
      const pairs = [["inner", "open"], ["inner", "outer"], ["problem", "outer"], ["problem", "inner"],
        ["problem", "selected"], ["problem", "open"], ["selected", "inner"], ["body 1", "body 2"], ["body 2", "body 3"],
        ["body 1", "body 3"]];
      for (const [vision, matrix] of Object.entries(DEFICIENCIES)) {
        for (const [a, b] of pairs) {
          const d = apart(lab(named[a], matrix), lab(named[b], matrix));
          assert.ok(d > 20, `with ${vision}, ${a} ${named[a]} and ${b} ${named[b]} are ${d.toFixed(1)} apart`);
        }
      }
      assert.deepEqual(trouble, []);
    } finally {
      await page.close();
    }
  });

  it("scale the springs' lengths by a map whose lightness grows evenly", async () => {
    const { page, trouble } = await opened(h.generate(8, 16), "ball.scene");
    try {
      await page.click("#layer-springs");
      await page.click("input[name='spring-colour'][value='length']");
      const ramp = await (await page.$("#length-scale .ramp")).boundingBox();
      const png = h.decodePng(Buffer.from(await page.screenshot({
        clip: { x: Math.ceil(ramp.x) + 2, y: Math.round(ramp.y + ramp.height / 2), width: Math.floor(ramp.width) - 4, height: 1 },
      })));
      const lightness = [];
      for (let x = 0; x < png.width; x += Math.floor(png.width / 10)) lightness.push(lab([...png.rgb.slice(3 * x, 3 * x + 3)])[0]);
      for (let k = 1; k < lightness.length; k++) {
        assert.ok(lightness[k] > lightness[k - 1] + 2, `the lightness ${lightness.map((l) => l.toFixed(0))} grows`);
      }
      // The springs as drawn: the lightest and the darkest are far apart.
      assert.ok(lightness[lightness.length - 1] - lightness[0] > 60);
      assert.deepEqual(trouble, []);
    } finally {
      await page.close();
    }
  });

  it("back the inner side, the open edges and the problems with a pattern as well as a colour", async () => {
    const made = h.makePage(h.generate(8, 16).replace('name\t\t{ "ball width" }\n\texpression\t{ 1 }',
      'name\t\t{ "ball width" }\n\texpression\t{ -1 }'), "inside-out.scene");
    const { page, trouble } = await h.open(browser, made.html);
    try {
      const cues = await page.$$eval("#legend > span", (items) => items.map((x) =>
        [x.textContent.trim(), getComputedStyle(x.querySelector(".swatch")).backgroundImage]));
      for (const words of ["inner side", "open edge", "has a problem"]) {
        const cue = cues.find(([k]) => k.startsWith(words));
        assert.ok(cue && cue[1] !== "none", `the legend's ${words} has a pattern: ${cue}`);
      }
      // The inner side is drawn striped: two shades of it, side by side.
      const pic = await h.picture(page);
      const inner = (i) => pic.rgb[i] > pic.rgb[i + 2] + 60 && pic.rgb[i] > pic.rgb[i + 1] + 25;
      let pairs = 0, differ = 0;
      for (let y = Math.floor(pic.height / 4); y < (3 * pic.height) / 4; y += 3) {
        for (let x = Math.floor(pic.width / 4); x < (3 * pic.width) / 4 - 4; x += 1) {
          const a = 3 * (y * pic.width + x), b = a + 12;
          if (!inner(a) || !inner(b)) continue;
          pairs++;
          if (Math.abs(pic.rgb[a + 2] - pic.rgb[b + 2]) > 40) differ++;
        }
      }
      assert.ok(pairs > 1000 && differ / pairs > 0.3, `${differ} of ${pairs} pairs four pixels apart differ`);
      assert.deepEqual(trouble, []);
    } finally {
      await page.close();
    }
  });

  it("give the panel a dark theme when the system asks for one", async () => {
    const made = h.makePage(h.generate(3, 6), "dark.scene");
    const page = await browser.newPage();
    try {
      const panel = async () => {
        await page.goto("file://" + made.html, { waitUntil: "load" });
        await page.waitForFunction(() => document.body.dataset.firstFrame === "shown");
        const box = await (await page.$("aside")).boundingBox();
        const png = h.decodePng(Buffer.from(await page.screenshot({ clip: box })));
        let sum = 0, light = 0;
        for (let i = 0; i < png.rgb.length; i += 3) {
          const l = lab([png.rgb[i], png.rgb[i + 1], png.rgb[i + 2]])[0];
          sum += l;
          if (l > 70) light++;
        }
        return { mean: sum / (png.width * png.height), light: light / (png.width * png.height) };
      };
      await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "light" }]);
      const day = await panel();
      await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
      const night = await panel();
      assert.ok(day.mean > 80, `light: ${day.mean}`);
      assert.ok(night.mean < 30, `dark: ${night.mean}`);
      assert.ok(night.light > 0.01, `dark, the words are light: ${night.light}`);
    } finally {
      await page.close();
    }
  });

  it("keep the legend's swatches with forced colours", async () => {
    const made = h.makePage(h.generate(3, 6), "forced.scene");
    const page = await browser.newPage();
    try {
      // Puppeteer's own call knows no forced-colors: the protocol's does.
      const session = await page.createCDPSession();
      await session.send("Emulation.setEmulatedMedia", { features: [{ name: "forced-colors", value: "active" }] });
      await page.goto("file://" + made.html, { waitUntil: "load" });
      await page.waitForFunction(() => document.body.dataset.firstFrame === "shown");
      const swatches = await page.$$("#legend .swatch");
      assert.ok(swatches.length >= 5);
      for (const s of swatches) {
        const want = rgbOf(await s.evaluate((x) => x.style.backgroundColor));
        const box = await s.boundingBox();
        const png = h.decodePng(Buffer.from(await page.screenshot({ clip: box })));
        let found = false;
        for (let i = 0; i < png.rgb.length && !found; i += 3) found = h.near(png.rgb, i, want, 30);
        assert.ok(found, `a swatch of ${want} is drawn in it`);
      }
    } finally {
      await page.close();
    }
  });
});
