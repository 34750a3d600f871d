"use strict";
// The page of ellipsoid-check --html in a real browser: it loads cleanly,
// draws the body, states the document's counts, answers the mouse, the
// keys and the switches, and selects what a listed problem is about.
const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const h = require("./harness.js");

const BACKGROUND = [32, 36, 43];
const SELECTED = [255, 235, 0];

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { if (browser) await browser.close(); });

// What the generator makes of stacks x slices: the counts of the summary
// and of each kind of spring.
function expected(stacks, slices) {
  const nodes = stacks * slices;
  return {
    counts: `masses ${nodes + 3}, springs ${slices * (5 * stacks - 1)}, triangles ${2 * nodes}, vertices ${nodes + 2}`,
    kinds: { ring: nodes, diagonal: 2 * (stacks - 1) * slices, across: (stacks - 1) * slices, centre: nodes,
      pole: 2 * slices },
  };
}

const text = (page, selector) => page.$eval(selector, (e) => e.textContent);

async function drag(page, from, to, shift = false) {
  const box = await (await page.$("#view")).boundingBox();
  const x0 = box.x + box.width * from[0], y0 = box.y + box.height * from[1];
  if (shift) await page.keyboard.down("Shift");
  await page.mouse.move(x0, y0);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width * to[0], box.y + box.height * to[1], { steps: 8 });
  await page.mouse.up();
  if (shift) await page.keyboard.up("Shift");
}

describe("the page of a sound body", () => {
  let page, trouble, made, first;
  before(async () => {
    made = h.makePage(h.generate(8, 16), "ball.scene");
    ({ page, trouble } = await h.open(browser, made.html));
    first = await h.picture(page);
  });
  after(async () => { await page.close(); });

  it("draws the body over a sensible part of the canvas, about its middle", () => {
    const c = h.coverage(first, BACKGROUND);
    assert.ok(c.share > 0.15 && c.share < 0.9, `the body covers ${c.share} of the canvas`);
    assert.ok(Math.abs(c.x / first.width - 0.5) < 0.05 && Math.abs(c.y / first.height - 0.5) < 0.05,
      `the body's middle is at ${c.x}, ${c.y} of ${first.width} x ${first.height}`);
  });

  it("has the document's camera window aspect", async () => {
    const size = await page.$eval("#view", (c) => [c.clientWidth, c.clientHeight]);
    assert.ok(Math.abs(size[0] - size[1]) <= 1, `a 300 x 300 window drawn as ${size}`);
  });

  it("states the summary as the checker prints it, and the counts of each kind of spring", async () => {
    assert.equal(made.status, 0);
    assert.deepEqual((await text(page, "#summary")).split("\n"), made.summary);
    const want = expected(8, 16);
    assert.ok(made.summary.includes(want.counts), made.summary.join("\n"));
    const kinds = await text(page, "#kinds");
    for (const [kind, count] of Object.entries(want.kinds)) {
      assert.match(kinds, new RegExp(`\\b${kind} ${count}\\b`));
    }
    assert.equal(await page.$$eval("#problems li[data-subject]", (l) => l.length), 0);
  });

  for (const [name, reset] of [
    ["the reset button", (p) => p.click("#reset")],
    ["the R key", (p) => p.keyboard.press("r")],
  ]) {
    it(`turns with a drag, and ${name} brings back the first picture`, async () => {
      await h.afterFrame(page, () => drag(page, [0.5, 0.5], [0.75, 0.35]));
      const turned = await h.picture(page);
      assert.ok(h.difference(first, turned) > 0.05, "a drag changes the picture");
      await h.afterFrame(page, () => reset(page));
      assert.ok(h.difference(first, await h.picture(page)) < 0.001, "the reset picture is the first one");
    });
  }

  it("zooms in with the wheel and pans with a shift-drag", async () => {
    const box = await (await page.$("#view")).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await h.afterFrame(page, () => page.mouse.wheel({ deltaY: -200 }));
    const closer = h.coverage(await h.picture(page), BACKGROUND).share;
    assert.ok(closer > h.coverage(first, BACKGROUND).share + 0.05, `zoomed in, the body covers ${closer}`);
    await h.afterFrame(page, () => page.click("#reset"));
    await h.afterFrame(page, () => drag(page, [0.5, 0.5], [0.3, 0.5], true));
    const moved = h.coverage(await h.picture(page), BACKGROUND);
    assert.ok(moved.x / first.width < 0.4, `panned left, the body's middle is at ${moved.x / first.width}`);
    await h.afterFrame(page, () => page.click("#reset"));
  });

  // The least share of the pixels that a layer changes: 624 springs draw
  // lines all over the body, 131 masses a few pixels each.
  for (const [layer, least] of [["springs", 0.01], ["masses", 0.0005]]) {
    it(`changes the picture when the ${layer} are switched on, and back when off`, async () => {
      await h.afterFrame(page, () => page.click(`#layer-${layer}`));
      const changed = h.difference(first, await h.picture(page));
      assert.ok(changed > least, `${layer} on change ${changed} of the picture`);
      await h.afterFrame(page, () => page.click(`#layer-${layer}`));
      assert.ok(h.difference(first, await h.picture(page)) < 0.001, `${layer} off`);
    });
  }

  it("hides the body with its switch", async () => {
    await h.afterFrame(page, () => page.click("#bodies input[data-body='0']"));
    assert.ok(h.coverage(await h.picture(page), BACKGROUND).share < 0.001, "nothing drawn");
    await h.afterFrame(page, () => page.click("#bodies input[data-body='0']"));
  });

  it("loaded and ran with no console error and no request but for the page", () => {
    assert.deepEqual(trouble, []);
  });
});

// Damaged documents: each edit, the problem to click (by a fragment of its
// line) and what the page must select. The k-th block of a kind in the
// generated document is the element with index k, since every mass has a
// place.
function blockAt(text, head, k) {
  let at = -1;
  for (let i = 0; i <= k; i++) at = text.indexOf(head, at + 1);
  assert.ok(at >= 0, `block ${k} of ${JSON.stringify(head)}`);
  return at;
}
function swapFirstTwoVertices(text, k) {
  const at = blockAt(text, "\ttriangle\n\t{", k);
  const first = text.indexOf("\t\t\tvertex", at), second = text.indexOf("\t\t\tvertex", first + 1);
  const end = text.indexOf("\n", second) + 1;
  const a = text.slice(first, second), b = text.slice(second, end);
  return text.slice(0, first) + b + a + text.slice(end);
}
function doubleField(text, k) {
  const at = text.indexOf("\n", blockAt(text, "\nobject\n{", k) + 8) + 1;  // after the template line
  return text.slice(0, at) + "\tmass\t\t{ 1 }\n\tmass\t\t{ 1 }\n" + text.slice(at);
}
function joinTwice(text) {
  // The second spring of the first node gets the first one's ends.
  return text.replace('connect\t\t{ "ball 0_0", "ball 1_1" }', 'connect\t\t{ "ball 0_0", "ball 0_1" }');
}

const damages = [
  {
    name: "a y axis parallel to the x axis",
    edit: (t) => t.replace("vector { 0, 1, 0 }", "vector { 2, 0, 0 }"),
    click: "is parallel to the x axis",
    selected: "constant",
  },
  { name: "a triangle with two vertices swapped", edit: (t) => swapFirstTwoVertices(t, 7), click: "runs clockwise",
    selected: "triangle 7", reach: 0 },
  // One spring a pair: the second block joins the pair of spring 0 again.
  { name: "a spring joining two masses joined already", edit: joinTwice, click: "are already joined",
    selected: "spring 0", reach: 3 },
  { name: "an object given its mass twice", edit: (t) => doubleField(t, 5), click: "is given twice",
    selected: "mass 5", reach: 2 },
];

describe("the problems of a damaged document", () => {
  for (const damage of damages) {
    it(`lists every problem of ${damage.name} and selects the one clicked`, async () => {
      const made = h.makePage(damage.edit(h.generate(3, 6)), "damaged.scene");
      assert.equal(made.status, 1, made.problems.join("\n"));
      const { page, trouble } = await h.open(browser, made.html);
      try {
        const listed = await page.$$eval("#problems li", (l) => l.map((e) => e.textContent));
        assert.deepEqual(listed, made.problems);
        const target = listed.findIndex((line) => line.includes(damage.click));
        assert.ok(target >= 0, `a problem saying "${damage.click}"`);
        const item = (await page.$$("#problems li"))[target];
        await h.afterFrame(page, () => item.click());
        assert.equal(await page.evaluate(() => document.body.dataset.selected), damage.selected);
        assert.equal(await item.evaluate((e) => e.getAttribute("aria-selected")), "true");
        assert.equal(await page.$$eval("#problems li.selected", (l) => l.length), 1);
        if (damage.reach !== undefined) {
          // The view is turned to the element, which is drawn in the
          // selection's colour at the middle.
          assert.ok(h.colourNearMiddle(await h.picture(page), SELECTED, damage.reach), "selected in the middle");
        }
        assert.deepEqual(trouble, []);
      } finally {
        await page.close();
      }
    });
  }
});
