"use strict";
// node bench/viewer_first_frame.js PAGE RUNS: loads PAGE RUNS times in a
// fresh tab and prints the median time from the start of navigation to
// the first frame on the screen, then the mean time of a frame while the
// view turns, with the surface alone and with the springs too.
const h = require("../tests/browser/harness.js");

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];

// In the page: the mean time of thirty frames, each turned a little
// further, as a drag does.
function turning() {
  return new Promise((done) => {
    let left = 30, began = 0;
    const step = (now) => {
      if (left === 30) began = now;
      if (left-- === 0) return done((now - began) / 30);
      view.yaw += 0.05;
      draw();
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  });
}

(async () => {
  const [pagePath, runsText] = process.argv.slice(2);
  const runs = Number(runsText || 5);
  const browser = await h.launch();
  try {
    const first = [];
    const turns = [];
    for (let i = 0; i < runs; i++) {
      const { page, trouble } = await h.open(browser, pagePath);
      if (trouble.length > 0) throw new Error(trouble.join("\n"));
      first.push(await page.evaluate(() => window.firstFrameShown));
      if (i === 0) {
        turns.push(["the surface", await page.evaluate(turning)]);
        await page.click("#layer-springs");
        turns.push(["the surface and the springs", await page.evaluate(turning)]);
      }
      await page.close();
    }
    console.log(`first frame shown: median ${median(first).toFixed(0)} ms of ${runs} loads ` +
      `(${first.map((t) => t.toFixed(0)).join(", ")})`);
    for (const [what, ms] of turns) {
      console.log(`a frame of a turn, ${what}: ${ms.toFixed(1)} ms (${(1000 / ms).toFixed(1)} frames a second)`);
    }
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
