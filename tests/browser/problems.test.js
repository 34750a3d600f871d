"use strict";
// What the page shows of what is wrong and where: problems drawn through the
// surface and framed in the first view, every problem line taking the view
// to its element, a pick naming its element's problems and values, and find
// reaching vertices and constants.
const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const h = require("./harness.js");
const e = require("./edits.js");

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { if (browser) await browser.close(); });

// The colour of a legend entry, as the page draws it.
async function legendColour(page, words) {
  return page.$$eval("#legend span", (items, w) => {
    const item = items.find((x) => x.textContent.includes(w));
    return getComputedStyle(item.querySelector(".swatch")).backgroundColor.match(/\d+/g).slice(0, 3).map(Number);
  }, words);
}
// The pixels of a colour: how many, their middle, and a few of them.
function pixelsOf(pic, colour, tolerance = 40) {
  const list = [];
  let sx = 0, sy = 0;
  for (let y = 0; y < pic.height; y++) {
    for (let x = 0; x < pic.width; x++) {
      if (h.near(pic.rgb, 3 * (y * pic.width + x), colour, tolerance)) { list.push([x, y]); sx += x; sy += y; }
    }
  }
  const n = Math.max(list.length, 1);
  return { count: list.length, x: sx / n / pic.width, y: sy / n / pic.height, list };
}
async function opened(text, name) {
  const made = h.makePage(text, name);
  const { page, trouble } = await h.open(browser, made.html);
  return { made, page, trouble };
}
const data = (page) => page.evaluate(() => ({ ...document.body.dataset }));
const text = (page, selector) => page.$eval(selector, (x) => x.textContent);
async function clickProblem(page, words) {
  const items = await page.$$("#problems li");
  const lines = await page.$$eval("#problems li", (l) => l.map((x) => x.textContent));
  const at = lines.findIndex((l) => l.includes(words));
  assert.ok(at >= 0, `a problem saying "${words}" in ${lines.join("\n")}`);
  await h.afterFrame(page, () => items[at].click());
  return at;
}
// Clicks the canvas at a pixel of a picture of it.
async function clickAt(page, [x, y]) {
  const box = await (await page.$("#view")).boundingBox();
  await h.afterFrame(page, () => page.mouse.click(box.x + x + 0.5, box.y + y + 0.5));
}

describe("problems seen through the surface", () => {
  for (const damage of [
    { name: "a mass moved inside the body", edit: () => e.moveMass(h.generate(3, 6), "ball 1_2", [0.1, 0.2, 0.1]) },
    { name: "a removed spring", edit: () => e.removeSpring(h.generate(6, 8), "ball 2_3->2_4") },
    { name: "a removed triangle", edit: () => e.deleteTriangle(h.generate(3, 6), 15) },
  ]) {
    it(`shows ${damage.name} in the first view, and from the far side through the surface`, async () => {
      const { made, page, trouble } = await opened(damage.edit(), "damaged.scene");
      try {
        assert.equal(made.status, 1, made.problems.join("\n"));
        const problem = await legendColour(page, "has a problem");
        const first = pixelsOf(await h.picture(page), problem);
        assert.ok(first.count > 40, `the first view shows the problem: ${first.count} pixels`);
        // Half a turn: the problem is now on the far side, behind the surface.
        await page.focus("#view");
        await h.afterFrame(page, async () => { for (let i = 0; i < 36; i++) await page.keyboard.press("ArrowLeft"); });
        const behind = pixelsOf(await h.picture(page), problem);
        assert.ok(behind.count > 20, `seen through the surface: ${behind.count} pixels`);
        await h.afterFrame(page, () => page.click("#layer-problems"));
        assert.ok(pixelsOf(await h.picture(page), problem).count < behind.count / 4, "the problems' layer switches them off");
        await h.afterFrame(page, () => page.click("#layer-problems"));
        assert.deepEqual(trouble, []);
      } finally {
        await page.close();
      }
    });
  }

  it("rings the corners of a triangle turned over by a moved mass, the moved one among them", async () => {
    const { page, trouble } = await opened(e.moveMass(h.generate(3, 6), "ball 1_2", [0.1, 0.2, 0.1]), "moved.scene");
    try {
      const problem = await legendColour(page, "has a problem");
      const pic = await h.picture(page);
      const moved = await page.evaluate(() => getIndex().names.indexOf("ball 1_2"));
      // The page's own picking, with the masses shown and the surface that
      // hides the moved mass off, finds it at one of the problem's pixels:
      // the ring around it.
      await h.afterFrame(page, () => page.click("#layer-masses"));
      await h.afterFrame(page, () => page.click("#layer-surface"));
      const pixels = pixelsOf(pic, problem).list;
      let found = false;
      for (let k = 0; k < pixels.length && !found; k += Math.max(1, Math.floor(pixels.length / 60))) {
        await clickAt(page, pixels[k]);
        found = (await data(page)).selected === `mass ${moved}`;
      }
      assert.ok(found, "a ring of the problem's colour is around the moved mass");
      assert.deepEqual(trouble, []);
    } finally {
      await page.close();
    }
  });

  it("points from the edge of the view at a problem off it", async () => {
    const { page, trouble } = await opened(e.deleteTriangle(h.generate(3, 6), 15), "hole.scene");
    try {
      const problem = await legendColour(page, "has a problem");
      assert.equal((await data(page)).offscreen, "0");
      const box = await (await page.$("#view")).boundingBox();
      // Pan the body far to the right, off the view.
      await h.afterFrame(page, async () => {
        await page.keyboard.down("Shift");
        await page.mouse.move(box.x + box.width * 0.1, box.y + box.height / 2);
        await page.mouse.down();
        await page.mouse.move(box.x + box.width * 0.99, box.y + box.height / 2, { steps: 4 });
        await page.mouse.move(box.x + box.width * 0.99, box.y + box.height / 2);
        await page.mouse.up();
        await page.keyboard.up("Shift");
      });
      await h.afterFrame(page, () => page.focus("#view").then(() => page.keyboard.press("ArrowLeft")));
      for (let i = 0; i < 6; i++) {
        await h.afterFrame(page, async () => {
          await page.keyboard.down("Shift");
          await page.keyboard.press("ArrowLeft");
          await page.keyboard.up("Shift");
        });
      }
      const state = await data(page);
      assert.ok(Number(state.offscreen) > 0, `problems off the view: ${state.offscreen}`);
      const pic = await h.picture(page, { overlays: true });
      const arrows = pixelsOf(pic, problem);
      assert.ok(arrows.count > 20 && arrows.x > 0.9, `an arrow at the right edge: ${JSON.stringify({ ...arrows, list: 0 })}`);
      assert.deepEqual(trouble, []);
    } finally {
      await page.close();
    }
  });

  it("flags the hole that V - E + F is about, not the triangle at the pole it is reported at", async () => {
    // A hole half way between the poles.
    const { page, trouble } = await opened(e.deleteTriangle(h.generate(8, 16), 16 * 7 + 5), "hole.scene");
    try {
      const problem = await legendColour(page, "has a problem");
      const hole = await page.evaluate(() => [...openEdges]);
      // The masses ringed: the corners of the triangles beside the hole.
      const ringed = await page.evaluate(() => [...flagged.triangles].flatMap((t) => [0, 1, 2].map((k) => triangles[3 * t + k])));
      assert.ok(hole.length > 0);
      // Each problem-coloured place, picked, is a triangle beside the hole.
      const pixels = pixelsOf(await h.picture(page), problem).list;
      assert.ok(pixels.length > 40);
      const picked = new Set();
      for (let k = 0; k < pixels.length; k += Math.floor(pixels.length / 25)) {
        await clickAt(page, pixels[k]);
        const selected = (await data(page)).selected;
        if (selected.startsWith("triangle ")) picked.add(Number(selected.slice(9)));
      }
      assert.ok(picked.size > 0);
      for (const t of picked) {
        const corners = await page.evaluate((i) => [0, 1, 2].map((k) => triangles[3 * i + k]), t);
        assert.ok(corners.some((m) => hole.includes(m) || ringed.includes(m)), `triangle ${t} (${corners}) is by the hole ${hole}`);
      }
      assert.ok(!picked.has(0), "triangle 0, at the pole, is not flagged");
      assert.deepEqual(trouble, []);
    } finally {
      await page.close();
    }
  });
});

describe("every problem takes the view to what it is about", () => {
  const yellow = [255, 235, 0];
  for (const damage of [
    {
      name: "a misspelt end of a connection",
      edit: (t) => t.replace('connect\t\t{ "ball 0_1", "ball 1_2" }', 'connect\t\t{ "ball 0_1", "b 10_O" }'),
      clicks: ['no object named "b 10_O"', "the length measures"], masses: "1", words: /end with a place is drawn/,
    },
    {
      name: "a radius that does not fit", edit: (t) => t.replace("radius\t\t{ 0.2 }", "radius\t\t{ 0.5 }"),
      clicks: ["the spheres of joined masses overlap"], masses: "21", words: /masses of body "ball"/,
    },
    {
      name: "a dt too long", edit: (t) => t.replace("dt\t\t\t{ 0.001 }", "dt\t\t\t{ 0.1 }"),
      clicks: ["is longer than the longest stable step"], body: "0", words: /Body "ball", whose springs/,
    },
    {
      name: "a syntax error", edit: e.strayBrace, clicks: ["without a matching"],
      nothing: /no element that is drawn/,
    },
  ]) {
    it(`for ${damage.name}`, async () => {
      const { made, page, trouble } = await opened(damage.edit(h.generate(3, 6)), "damaged.scene");
      try {
        assert.notEqual(made.problems.length, 0);
        for (const words of damage.clicks) {
          await clickProblem(page, words);
          const state = await data(page);
          const said = await text(page, "#selection");
          const lit = pixelsOf(await h.picture(page), yellow).count;
          if (damage.nothing) {
            assert.match(said, damage.nothing);
            assert.equal(lit, 0);
            continue;
          }
          assert.match(said, damage.words);
          if (damage.masses) assert.equal(state.selectedMasses, damage.masses, words);
          if (damage.body) assert.equal(state.selectedBody, damage.body, words);
          assert.ok(lit > 20, `${words}: ${lit} pixels drawn selected`);
          await h.afterFrame(page, () => page.keyboard.press("Escape"));
        }
        assert.deepEqual(trouble, []);
      } finally {
        await page.close();
      }
    });
  }
});

describe("a pick names its problems and values", () => {
  let page, trouble, made;
  before(async () => {
    ({ made, page, trouble } = await opened(e.swapFirstTwoVertices(h.generate(3, 6), 7), "turned.scene"));
  });
  after(async () => { await page.close(); });

  it("names the problems of a flagged triangle picked, marking their lines", async () => {
    const problem = await legendColour(page, "has a problem");
    const pixels = pixelsOf(await h.picture(page), problem).list;
    // The middle of the problem's colour: the turned triangle.
    let state;
    for (let k = Math.floor(pixels.length / 2); k < pixels.length; k += 7) {
      await clickAt(page, pixels[k]);
      state = await data(page);
      if (state.selected === "triangle 7") break;
    }
    assert.equal(state.selected, "triangle 7");
    const picked = await text(page, "#picked");
    const related = await page.$$eval("#problems li.related", (l) => l.map((x) => x.textContent));
    assert.ok(related.length >= 2, related.join("\n"));
    assert.ok(related.some((l) => l.includes("runs clockwise")), related.join("\n"));
    for (const line of related) assert.ok(picked.includes(line), `the pick names ${line}`);
    assert.match(picked, /\nclockwise seen from outside: its normal points toward its body's middle\n/);
    await h.afterFrame(page, () => page.keyboard.press("Escape"));
    assert.equal(await page.$$eval("#problems li.related", (l) => l.length), 0);
  });

  for (const [query, want] of [
    ["ball 0_0->0_1", /\nrest length ([\d.]+) \(its length at the start\), stretch 0%\nk 10000, damp 500$/],
    ["triangle 12", /\nnormal \([-\d., e]+\), area [\d.]+\ncounter-clockwise seen from outside/],
    ["ball 2_3", /\nmass 10, radius 0\.2, velocity \(0, 0, 0\)$/],
  ]) {
    it(`shows the values of what a search for ${query} finds`, async () => {
      await page.click("#search", { clickCount: 3 });
      await page.keyboard.type(query);
      await h.afterFrame(page, () => page.keyboard.press("Enter"));
      assert.match(await text(page, "#picked"), want);
      await h.afterFrame(page, async () => { await page.focus("#view"); await page.keyboard.press("Escape"); });
    });
  }

  it("finds a vertex by its name, at its mass, and a constant with its value and line", async () => {
    const doc = fs.readFileSync(made.doc, "latin1");
    await page.click("#search", { clickCount: 3 });
    await page.keyboard.type("ball vx 1_3");
    await h.afterFrame(page, () => page.keyboard.press("Enter"));
    assert.match(await text(page, "#picked"), /^mass \d+ "ball 1_3"\n/);
    assert.ok(pixelsOf(await h.picture(page), [255, 235, 0]).count > 20, "the mass is drawn selected");
    await page.click("#search", { clickCount: 3 });
    await page.keyboard.type("ball width");
    await h.afterFrame(page, () => page.keyboard.press("Enter"));
    const line = doc.slice(0, doc.indexOf('name\t\t{ "ball width" }')).split("\n").length;
    assert.equal(await text(page, "#picked"), `constant "ball width"\nvalue 1\nline ${line}`);
    assert.equal((await data(page)).selectedBody, "0");
    await h.afterFrame(page, async () => { await page.focus("#view"); await page.keyboard.press("Escape"); });
    assert.deepEqual(trouble, []);
  });
});
