"use strict";
// The page from the keyboard: a help on ? and F1, lists that keep their
// arrow keys, picking with Enter, stepping through the problems, and every
// pick said in a live region.
const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const h = require("./harness.js");
const e = require("./edits.js");

let browser, page, trouble;
before(async () => {
  browser = await h.launch();
  ({ page, trouble } = await h.open(browser, h.makePage(e.swapFirstTwoVertices(h.generate(8, 16), 7), "keys.scene").html));
});
after(async () => { if (browser) await browser.close(); });

const data = (p) => p.evaluate(() => ({ ...document.body.dataset }));
// The whole window as pixels.
async function screen(p) {
  return h.decodePng(Buffer.from(await p.screenshot()));
}

describe("the keyboard", () => {
  for (const key of ["?", "F1"]) {
    it(`shows a help of every key on ${key}, and Esc closes it`, async () => {
      await page.focus("#view");
      const before = await screen(page);
      await page.keyboard.press(key);
      const shown = await screen(page);
      assert.equal((await data(page)).help, "shown");
      assert.ok(h.difference(before, shown) > 0.05, "the help is drawn over the view");
      const words = await page.$eval("#help", (x) => x.innerText);
      for (const k of ["F", "Z", "R", "Esc", "N, P", "+ and"]) assert.ok(words.includes(k), `the help names ${k}`);
      await page.keyboard.press("Escape");
      assert.equal((await data(page)).help, "");
      assert.ok(h.difference(before, await screen(page)) < 0.001, "closed, the page is as before");
    });
  }

  it("leaves the arrows to a focused problem line, which go through the list without turning the view", async () => {
    const first = await h.picture(page);
    const items = await page.$$("#problems li");
    assert.ok(items.length >= 3);
    await items[0].focus();
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    const focused = await page.evaluate(() => [...document.querySelectorAll("#problems li")].indexOf(document.activeElement));
    assert.equal(focused, 2);
    await page.keyboard.press("ArrowUp");
    assert.equal(await page.evaluate(() => [...document.querySelectorAll("#problems li")].indexOf(document.activeElement)), 1);
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    assert.ok(h.difference(first, await h.picture(page)) < 0.001, "the view did not turn");
    // Enter on the focused line selects its problem, and says so.
    await h.afterFrame(page, () => page.keyboard.press("Enter"));
    assert.equal(await page.$$eval("#problems li", (l) => l.findIndex((x) => x.classList.contains("selected"))), 1);
    assert.match(await page.$eval("#announce", (x) => x.textContent), /^Selected /);
    await h.afterFrame(page, () => page.keyboard.press("Escape"));
    await h.afterFrame(page, () => page.click("#reset"));
  });

  it("picks what is at the middle of the view with Enter, and says it", async () => {
    await page.focus("#view");
    await h.afterFrame(page, () => page.keyboard.press("Enter"));
    const state = await data(page);
    assert.match(state.selected, /^triangle \d+$/);
    const said = await page.$eval("#announce", (x) => x.textContent);
    assert.ok(said.includes(state.selected), `"${said}" names ${state.selected}`);
    assert.ok(h.share(await h.picture(page), (r, g, b) => h.near([r, g, b], 0, [255, 235, 0])) > 0.001, "drawn selected");
    await h.afterFrame(page, () => page.keyboard.press("Escape"));
    assert.equal(await page.$eval("#announce", (x) => x.textContent), "");
  });

  it("steps through the problems with N and P", async () => {
    await page.focus("#view");
    const selected = () => page.$$eval("#problems li", (l) => l.findIndex((x) => x.classList.contains("selected")));
    await h.afterFrame(page, () => page.keyboard.press("n"));
    assert.equal(await selected(), 0);
    const one = await h.picture(page);
    await page.focus("#view");
    await h.afterFrame(page, () => page.keyboard.press("n"));
    assert.equal(await selected(), 1);
    assert.ok(h.difference(one, await h.picture(page)) > 0.01, "the view goes to the next problem");
    await page.focus("#view");
    await h.afterFrame(page, () => page.keyboard.press("p"));
    assert.equal(await selected(), 0);
    await h.afterFrame(page, () => page.keyboard.press("Escape"));
    await h.afterFrame(page, () => page.click("#reset"));
  });

  it("pans with a middle-button drag", async () => {
    const first = h.coverage(await h.picture(page), [32, 36, 43]);
    const box = await (await page.$("#view")).boundingBox();
    await h.afterFrame(page, async () => {
      await page.mouse.move(box.x + box.width * 0.5, box.y + box.height * 0.5);
      await page.mouse.down({ button: "middle" });
      await page.mouse.move(box.x + box.width * 0.42, box.y + box.height * 0.5, { steps: 6 });
      await page.mouse.up({ button: "middle" });
    });
    const moved = h.coverage(await h.picture(page), [32, 36, 43]);
    assert.ok(Math.abs(moved.share - first.share) < 0.02, `not turned: the same outline, ${first.share} and ${moved.share}`);
    assert.ok(moved.x < first.x - 0.05 * box.width, `panned left: ${first.x} to ${moved.x}`);
    await h.afterFrame(page, () => page.click("#reset"));
    assert.deepEqual(trouble, []);
  });
});
