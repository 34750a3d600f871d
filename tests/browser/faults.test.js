"use strict";
// The smaller faults: a resized window framed again, the page without
// JavaScript, names that would turn the words around them, a very long
// name, a document of no triangle, the saved picture's axes, and a click
// with the surface off.
const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const h = require("./harness.js");

const BACKGROUND = [32, 36, 43];
const red = (r, g, b) => r > 200 && g < 130 && b < 130;  // the x axis

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { if (browser) await browser.close(); });

describe("smaller faults", () => {
  it("frames the bodies again when the window is resized, clear of the axes", async () => {
    const { page, trouble } = await h.open(browser, h.makePage(h.generate(8, 16), "ball.scene").html);
    try {
      await h.afterFrame(page, () => page.setViewport({ width: 400, height: 700 }));
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      const e = h.extent(await h.picture(page), BACKGROUND);
      assert.ok(e.left > 0.02 && e.right < 0.98 && e.top > 0.02 && e.bottom < 0.98, `the body is whole: ${JSON.stringify(e)}`);
      // The axes' corner (84 pixels, 6 from the edges) is clear of the body.
      const pic = await h.picture(page);
      let over = 0;
      for (let y = pic.height - 90; y < pic.height - 6; y++) {
        for (let x = 6; x < 90; x++) if (!h.near(pic.rgb, 3 * (y * pic.width + x), BACKGROUND, 6)) over++;
      }
      assert.ok(over < 0.05 * 84 * 84, `${over} pixels of the body under the axes`);
      assert.deepEqual(trouble, []);
    } finally {
      await page.close();
    }
  });

  it("without JavaScript shows the problems and the summary, and no control that does nothing", async () => {
    const text = h.generate(3, 6).replace("radius\t\t{ 0.2 }", "radius\t\t{ 0.5 }");
    const made = h.makePage(text, "plain.scene");
    assert.ok(made.problems.length > 0);
    const page = await browser.newPage();
    try {
      await page.setJavaScriptEnabled(false);
      await page.goto("file://" + made.html, { waitUntil: "load" });
      const shown = await page.evaluate(() => document.body.innerText);
      assert.match(shown, /with JavaScript switched off it cannot draw the body/);
      for (const line of [...made.problems, ...made.summary]) assert.ok(shown.includes(line), `shows ${line}`);
      assert.equal(await page.$eval("#toolbar", (x) => x.getBoundingClientRect().height), 0, "no toolbar");
      assert.equal(await page.$eval("aside", (x) => x.getBoundingClientRect().height), 0, "no panel");
    } finally {
      await page.close();
    }
  });

  it("keeps a right-to-left override in a name from turning the counts and the messages", async () => {
    const made = h.makePage(h.generate(3, 6, "b\u202eall"), "bidi.scene");
    const { page, trouble } = await h.open(browser, made.html);
    try {
      // In the body's line the name comes first, then "(21 masses": each
      // count drawn after the one before, left of it on a line or on a
      // line below.
      const order = await page.$eval("#bodies label", (label) => {
        const text = label.textContent, node = document.createTreeWalker(label, NodeFilter.SHOW_TEXT);
        const places = {};
        for (let n = node.nextNode(); n; n = node.nextNode()) {
          for (const word of ["21 masses", "84 springs", "36 triangles"]) {
            const at = n.textContent.indexOf(word);
            if (at < 0) continue;
            const r = document.createRange();
            r.setStart(n, at);
            r.setEnd(n, at + 2);  // its first characters, on one line
            const box = r.getBoundingClientRect();
            places[word] = [Math.round(box.top), box.left];
          }
        }
        return { text, places };
      });
      const { places } = order;
      const before = (a, b) => a[0] < b[0] || (a[0] === b[0] && a[1] < b[1]);
      assert.ok(before(places["21 masses"], places["84 springs"]) && before(places["84 springs"], places["36 triangles"]),
        `the counts read left to right: ${JSON.stringify(order)}`);
      assert.deepEqual(trouble, []);
    } finally {
      await page.close();
    }
  });

  it("wraps a name of 5,000 characters, so that the panel does not scroll sideways", async () => {
    const long = "n".repeat(5000);
    const made = h.makePage(h.generate(3, 6, long), "long.scene");
    const { page, trouble } = await h.open(browser, made.html);
    try {
      await page.click("#search", { clickCount: 3 });
      await page.keyboard.type(`${long} 1_2`.slice(-40));
      await h.afterFrame(page, () => page.keyboard.press("Enter"));
      const sizes = await page.$eval("aside", (x) => ({ scroll: x.scrollWidth, client: x.clientWidth }));
      assert.ok(sizes.scroll <= sizes.client, `the panel is ${sizes.scroll} wide in ${sizes.client}`);
      assert.deepEqual(trouble, []);
    } finally {
      await page.close();
    }
  });

  it("shows the springs of a document with no triangle", async () => {
    let text = h.generate(3, 6);
    for (let at = text.indexOf("\ttriangle\n\t{"); at >= 0; at = text.indexOf("\ttriangle\n\t{")) {
      text = text.slice(0, at) + text.slice(text.indexOf("\n\t}\n", at) + 4);
    }
    const made = h.makePage(text, "springs.scene");
    const { page, trouble } = await h.open(browser, made.html);
    try {
      assert.ok(await page.$eval("#layer-springs", (x) => x.checked), "the springs are switched on");
      const c = h.coverage(await h.picture(page), BACKGROUND);
      assert.ok(c.share > 0.01, `the springs are drawn: ${c.share}`);
      assert.equal(await page.evaluate(() => document.body.dataset.note), "");
      assert.deepEqual(trouble, []);
    } finally {
      await page.close();
    }
  });

  it("saves a picture with the axes in it", async () => {
    const { page, trouble } = await h.open(browser, h.makePage(h.generate(8, 16), "ball.scene").html);
    try {
      const saved = await page.evaluate(() => new Promise((done) => {
        const click = HTMLAnchorElement.prototype.click;
        HTMLAnchorElement.prototype.click = function () {
          HTMLAnchorElement.prototype.click = click;
          done(this.href);
        };
        document.getElementById("save").click();
      }));
      const png = h.decodePng(Buffer.from(saved.slice(saved.indexOf(",") + 1), "base64"));
      const shown = await h.picture(page, { overlays: true });
      assert.ok(h.share(png, red) * png.width * png.height > 30, "the x axis is in the saved picture");
      assert.ok(h.difference(shown, png) < 0.01, "the saved picture is the view with its axes");
      assert.deepEqual(trouble, []);
    } finally {
      await page.close();
    }
  });

  it("with the surface off, picks the mass and the spring on the near side", async () => {
    const { page, trouble } = await h.open(browser, h.makePage(h.generate(8, 16), "ball.scene").html);
    try {
      const box = await (await page.$("#view")).boundingBox();
      const middle = () => page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      await page.click("#layer-springs");
      await page.click("#layer-surface");
      // Seen from +z, the poles end1 (z = 1) and end2 (z = -1) are both at
      // the middle of the view.
      await h.afterFrame(page, middle);
      assert.match(await page.$eval("#picked", (x) => x.textContent), /^mass \d+ "ball end1"\n/);
      // Of the springs there, the pole's on the near side.
      await h.afterFrame(page, () => page.mouse.click(box.x + box.width / 2 + 3, box.y + box.height / 2 - 14));
      const picked = await page.$eval("#picked", (x) => x.textContent);
      const [, z] = /\nmiddle at \([^,]+, [^,]+, ([^)]+)\)/.exec(picked) || [];
      assert.ok(Number(z) > 0, `the spring picked is on the near side: ${picked}`);
      assert.deepEqual(trouble, []);
    } finally {
      await page.close();
    }
  });
});
