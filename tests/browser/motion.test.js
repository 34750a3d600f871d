"use strict";
// The simulated motion played back: a play and pause control and a time
// slider move the drawn body, and the page marks where a body went
// unbounded.
const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const h = require("./harness.js");

const BACKGROUND = [32, 36, 43];

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { if (browser) await browser.close(); });

// A body moving along +x at 2 a unit of time.
const moving = () => h.generate(6, 8).replace('name\t\t{ "ball velocity" }\n\texpression\t{ vector { 0, 0, 0 } }',
  'name\t\t{ "ball velocity" }\n\texpression\t{ vector { 2, 0, 0 } }');
const state = (page) => page.evaluate(() => ({ ...document.body.dataset }));
async function slideTo(page, k) {
  await h.afterFrame(page, () => page.$eval("#motion-time", (x, v) => {
    x.value = String(v);
    x.dispatchEvent(new Event("input"));
  }, k));
}

describe("the simulated motion", () => {
  it("plays and pauses, and the slider shows the body where it moved to", async () => {
    const made = h.makePage(moving(), "moving.scene", ["--simulate=0.25"]);
    const { page, trouble } = await h.open(browser, made.html);
    try {
      await page.waitForFunction(() => document.body.dataset.motion !== undefined);
      assert.equal((await state(page)).motion, "100", "100 states of the 250 steps");
      assert.match(await page.$eval("#motion-says", (x) => x.textContent), /^250 steps of dt 0\.001, to t 0\.25: 100 states/);
      const first = h.coverage(await h.picture(page), BACKGROUND);
      await slideTo(page, 99);
      const last = h.coverage(await h.picture(page), BACKGROUND);
      assert.match(await page.$eval("#motion-at", (x) => x.textContent), /^t 0\.25 \(step 250\)$/);
      // Half a unit along +x: the body's middle moves right.
      assert.ok(last.x > first.x + 40, `the body moved from ${first.x} to ${last.x}`);
      await slideTo(page, 0);
      assert.ok(Math.abs(h.coverage(await h.picture(page), BACKGROUND).x - first.x) < 1, "back at the start");
      // Play: the frames advance; pause: they stop.
      await page.click("#play");
      await page.waitForFunction(() => Number(document.body.dataset.motionFrame) >= 10);
      // Pause, unless a slow machine played it to its end meanwhile.
      if (await page.$eval("#play", (x) => x.getAttribute("aria-pressed") === "true")) await page.click("#play");
      const paused = Number((await state(page)).motionFrame);
      assert.ok(paused >= 10, `played to state ${paused}`);
      await new Promise((done) => setTimeout(done, 300));
      assert.equal(Number((await state(page)).motionFrame), paused, "paused");
      assert.equal(await page.$eval("#play", (x) => x.textContent), "Play");
      const moved = h.coverage(await h.picture(page), BACKGROUND);
      assert.ok(moved.x > first.x + 2, `played, the body moved: ${first.x} to ${moved.x}`);
      assert.deepEqual(trouble, []);
    } finally {
      await page.close();
    }
  });

  it("marks where a body went unbounded, and goes there", async () => {
    const made = h.makePage(moving().replace("dt\t\t\t{ 0.001 }", "dt\t\t\t{ 0.004 }"), "wild.scene",
      ["--simulate=2"]);
    assert.ok(made.problems.some((l) => l.includes("unbounded") || l.includes("longer than")), made.problems.join("\n"));
    const { page, trouble } = await h.open(browser, made.html);
    try {
      await page.waitForFunction(() => document.body.dataset.motion !== undefined);
      const events = await page.$$eval("#motion-events li", (l) => l.map((x) => x.textContent));
      assert.equal(events.length, 1, events.join("\n"));
      assert.match(events[0], /^body "ball" went unbounded at t [\d.e-]+ \(step \d+\)$/);
      const step = Number(/step (\d+)/.exec(events[0])[1]);
      assert.equal(await page.$$eval("#motion-marks option", (l) => l.length), 1);
      const before = await h.picture(page);
      await h.afterFrame(page, () => page.click("#motion-events li"));
      const at = await page.$eval("#motion-at", (x) => x.textContent);
      const shown = Number(/step (\d+)/.exec(at)[1]);
      assert.ok(Math.abs(shown - step) <= 2 * 500 / 99, `the state shown, ${at}, is by step ${step}`);
      assert.ok(h.difference(before, await h.picture(page)) > 0.01, "the body drawn as it went");
      assert.deepEqual(trouble, []);
    } finally {
      await page.close();
    }
  });
});
