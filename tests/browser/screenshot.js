"use strict";
// node tests/browser/screenshot.js OUT.png: the README's picture of the
// page, taken by the browser tests' browser. The body is the one of
// docs/ball.svg (8 x 16, width 1.5, x axis turned to 1, 0.3, 1) with one
// triangle turned the wrong way; the springs are on and the problem of an
// edge that it runs the same way as its neighbour is selected.
const h = require("./harness.js");

(async () => {
  const out = process.argv[2];
  if (!out) throw new Error("usage: node screenshot.js OUT.png");
  let text = h.generate(8, 16);
  text = text.replace('name\t\t{ "ball width" }\n\texpression\t{ 1 }', 'name\t\t{ "ball width" }\n\texpression\t{ 1.5 }');
  text = text.replace("vector { 1, 0, 0 }", "vector { 1, 0.3, 1 }");
  const at = text.indexOf("\t\t\tvertex", text.indexOf("\ttriangle\n\t{", text.indexOf("\ttriangle\n\t{") + 4000));
  const second = text.indexOf("\t\t\tvertex", at + 1), end = text.indexOf("\n", second) + 1;
  text = text.slice(0, at) + text.slice(second, end) + text.slice(at, second) + text.slice(end);
  const made = h.makePage(text, "edited.scene");
  const browser = await h.launch();
  try {
    const { page, trouble } = await h.open(browser, made.html);
    await page.setViewport({ width: 1100, height: 640 });
    await h.afterFrame(page, () => page.click("#layer-springs"));
    const items = await page.$$("#problems li[data-subject='triangle']");
    const texts = await Promise.all(items.map((e) => e.evaluate((x) => x.textContent)));
    const item = items[texts.findIndex((t) => t.includes("runs the same way"))];
    if (!item) throw new Error("no edge problem to select");
    await h.afterFrame(page, () => item.click());
    const box = await (await page.$("#view")).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await h.afterFrame(page, () => page.mouse.wheel({ deltaY: 200 }));
    if (trouble.length > 0) throw new Error(trouble.join("\n"));
    await page.screenshot({ path: out });
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
