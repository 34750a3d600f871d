"use strict";
// Framing a selection and zooming with the wheel: a selection is seen whole
// with some of its surroundings, the wheel pivots on the surface under the
// pointer and stops short of it, and the outline never shows through a hole.
const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const h = require("./harness.js");
const e = require("./edits.js");

const BACKGROUND = [32, 36, 43];
const SELECTED = [255, 235, 0];
const OUTLINE = [148, 163, 189];

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { if (browser) await browser.close(); });

async function find(page, query) {
  await page.click("#search", { clickCount: 3 });
  await page.keyboard.type(query);
  await h.afterFrame(page, () => page.keyboard.press("Enter"));
}
const selected = (page) => page.evaluate(() => document.body.dataset.selected);
// The pixels of the outline's colour well inside what is drawn, 8 pixels
// from any background: the outline showing through a hole.
function outlineInside(pic) {
  const at = (x, y) => 3 * (y * pic.width + x);
  let n = 0;
  for (let y = 8; y < pic.height - 8; y++) {
    for (let x = 8; x < pic.width - 8; x++) {
      if (!h.near(pic.rgb, at(x, y), OUTLINE, 10)) continue;
      if ([[8, 0], [-8, 0], [0, 8], [0, -8]].every(([dx, dy]) => !h.near(pic.rgb, at(x + dx, y + dy), BACKGROUND, 30))) n++;
    }
  }
  return n;
}

describe("zoom to the selection", () => {
  let page, trouble;
  before(async () => { ({ page, trouble } = await h.open(browser, h.makePage(h.generate(8, 16), "ball.scene").html)); });
  after(async () => { await page.close(); });

  it("sees a spring through the middle along its length, not end-on", async () => {
    await page.click("#kinds input[data-kind='centre']");
    await page.click("#layer-springs");
    await find(page, "ball 3_5->center");
    assert.match(await selected(page), /^spring \d+$/);
    const pic = await h.picture(page);
    let left = Infinity, right = -Infinity, top = Infinity, bottom = -Infinity;
    for (let y = 0; y < pic.height; y++) {
      for (let x = 0; x < pic.width; x++) {
        if (!h.near(pic.rgb, 3 * (y * pic.width + x), SELECTED)) continue;
        left = Math.min(left, x); right = Math.max(right, x); top = Math.min(top, y); bottom = Math.max(bottom, y);
      }
    }
    const reach = Math.hypot(right - left, bottom - top) / pic.height;
    assert.ok(Number.isFinite(reach) && reach > 0.25, `the spring reaches ${reach} of the view's height`);
    await page.click("#layer-springs");
    await page.click("#kinds input[data-kind='centre']");
    await h.afterFrame(page, async () => { await page.focus("#view"); await page.keyboard.press("Escape"); });
  });

  it("frames one mass with the triangles about it", async () => {
    // A body of large triangles, which a close frame would fill with two.
    await page.close();
    ({ page, trouble } = await h.open(browser, h.makePage(h.generate(3, 6), "small.scene").html));
    await find(page, "ball 1_2");
    assert.match(await selected(page), /^mass \d+$/);
    // The page's own picking over a grid of the view finds several triangles.
    const box = await (await page.$("#view")).boundingBox();
    await page.keyboard.press("Escape");
    const found = new Set();
    const grid = [0.05, 0.15, 0.25, 0.35, 0.45, 0.55, 0.65, 0.75, 0.85, 0.95];
    for (const fx of grid) {
      for (const fy of grid) {
        await h.afterFrame(page, () => page.mouse.click(box.x + box.width * fx, box.y + box.height * fy));
        const s = await selected(page);
        if (s.startsWith("triangle ")) found.add(s);
      }
    }
    assert.ok(found.size >= 8, `${found.size} triangles in the view: ${[...found]}`);
    await h.afterFrame(page, () => page.keyboard.press("Escape"));
    await h.afterFrame(page, () => page.click("#reset"));
    assert.deepEqual(trouble, []);
  });
});

describe("the wheel", () => {
  it("stops short of the surface under the pointer, which stays the outer side", async () => {
    const { page, trouble } = await h.open(browser, h.makePage(h.generate(8, 16), "ball.scene").html);
    try {
      const box = await (await page.$("#view")).boundingBox();
      await page.mouse.move(box.x + box.width * 0.5, box.y + box.height * 0.5);
      const inner = (r, g, b) => r > g + 40 && g > b + 20;
      for (let i = 0; i < 12; i++) await h.afterFrame(page, () => page.mouse.wheel({ deltaY: -200 }));
      const pic = await h.picture(page);
      assert.ok(h.share(pic, inner) < 0.01, "the eye is still outside: no inner side shows");
      assert.ok(h.coverage(pic, BACKGROUND).share > 0.99, "the surface fills the view");
      // The page's picking at the pointer still finds the triangle there.
      await h.afterFrame(page, () => page.mouse.click(box.x + box.width * 0.5, box.y + box.height * 0.5));
      assert.match(await selected(page), /^triangle \d+$/);
      assert.deepEqual(trouble, []);
    } finally {
      await page.close();
    }
  });

  it("at a hole, keeps the eye outside the body and the outline out of the hole", async () => {
    const { page, trouble } = await h.open(browser, h.makePage(e.deleteTriangle(h.generate(3, 6), 15), "hole.scene").html);
    try {
      const box = await (await page.$("#view")).boundingBox();
      await page.mouse.move(box.x + box.width * 0.5, box.y + box.height * 0.5);
      const inner = (r, g, b) => r > g + 40 && g > b + 20;
      for (let i = 0; i < 4; i++) {
        const pic = await h.picture(page);
        assert.equal(outlineInside(pic), 0, `after ${i} notches the outline does not show through the hole`);
        await h.afterFrame(page, () => page.mouse.wheel({ deltaY: -200 }));
      }
      // Through the hole, the inside: its inner side, seen from outside.
      const pic = await h.picture(page);
      assert.ok(h.share(pic, inner) > 0.3, `the inner side through the hole: ${h.share(pic, inner)}`);
      assert.deepEqual(trouble, []);
    } finally {
      await page.close();
    }
  });
});
