"use strict";
// Seeing inside a body: a slice plane moved along the view cuts away its
// near part, and a translucent surface lets what is inside show through.
const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const h = require("./harness.js");

const CENTRE = [204, 120, 166];  // the centre's springs, which run inside
const inner = (r, g, b) => r > b + 60 && r > g + 25;

let browser, page, trouble, first;
before(async () => {
  browser = await h.launch();
  ({ page, trouble } = await h.open(browser, h.makePage(h.generate(8, 16), "ball.scene").html));
  first = await h.picture(page);
  // Only the centre's springs, all inside the surface.
  await page.click("#layer-springs");
  for (const kind of ["ring", "diagonal", "across", "pole", "centre"]) await page.click(`#kinds input[data-kind='${kind}']`);
});
after(async () => { if (browser) await browser.close(); });

const centre = (pic) => h.share(pic, (r, g, b) => h.near([r, g, b], 0, CENTRE, 40));
async function setSlice(value) {
  await h.afterFrame(page, () => page.$eval("#slice", (x, v) => {
    x.value = String(v);
    x.dispatchEvent(new Event("input"));
  }, value));
}

describe("inside a body", () => {
  it("hides the springs inside behind an opaque surface", async () => {
    await h.afterFrame(page, () => page.evaluate(() => requestDraw()));
    assert.ok(centre(await h.picture(page)) < 0.0005, "nothing of them shows");
  });

  it("cuts the near half away with the slice plane, showing them and the inner side of the far half", async () => {
    await setSlice(50);
    const cut = await h.picture(page);
    assert.ok(centre(cut) > 0.002, `the springs inside: ${centre(cut)}`);
    assert.ok(h.share(cut, inner) > 0.1, `the inner side of the far half: ${h.share(cut, inner)}`);
    await setSlice(100);
    assert.ok(h.coverage(await h.picture(page), [32, 36, 43]).share < 0.01, "cut whole, nothing is left");
    await setSlice(0);
    assert.ok(centre(await h.picture(page)) < 0.0005, "back whole");
  });

  it("shows them through a translucent surface, which still shows", async () => {
    await h.afterFrame(page, () => page.click("#layer-translucent"));
    const through = await h.picture(page);
    assert.ok(centre(through) > 0.002, `the springs inside: ${centre(through)}`);
    assert.ok(h.coverage(through, [32, 36, 43]).share > 0.8 * h.coverage(first, [32, 36, 43]).share, "the surface is drawn");
    await h.afterFrame(page, () => page.click("#layer-translucent"));
    for (const kind of ["ring", "diagonal", "across", "pole", "centre"]) await page.click(`#kinds input[data-kind='${kind}']`);
    await h.afterFrame(page, () => page.click("#layer-springs"));
    assert.ok(h.difference(first, await h.picture(page)) < 0.001, "back to the first picture");
    assert.deepEqual(trouble, []);
  });
});
