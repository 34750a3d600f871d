"use strict";
// The page of ellipsoid-check --html in a real browser: it loads cleanly,
// draws the body, states the document's counts, answers the mouse, the
// keys and the switches, and selects what a listed problem is about.
const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const h = require("./harness.js");
const { blockAt, swapFirstTwoVertices, deleteTriangle } = require("./edits.js");

const BACKGROUND = [32, 36, 43];
const SELECTED = [255, 235, 0];
const OPEN = [255, 255, 255];  // dashed black

// Where the pixels of a colour are, as shares of the width and height.
function colourCentre(pic, colour) {
  let count = 0, sx = 0, sy = 0;
  for (let y = 0; y < pic.height; y++) {
    for (let x = 0; x < pic.width; x++) {
      if (h.near(pic.rgb, 3 * (y * pic.width + x), colour)) { count++; sx += x; sy += y; }
    }
  }
  return { count, x: sx / Math.max(count, 1) / pic.width, y: sy / Math.max(count, 1) / pic.height };
}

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

// The line (from 1) of a place in a text.
const lineOf = (text, at) => text.slice(0, at).split("\n").length;
// The masses of a generated document in order: each object block's name
// and line.
function masses(text) {
  const list = [];
  for (let at = text.indexOf("\nobject\n{"); at >= 0; at = text.indexOf("\nobject\n{", at + 1)) {
    const name = /name\t\t\{ "([^"]*)" \}/.exec(text.slice(at, text.indexOf("\n}", at)));
    list.push({ name: name && name[1], line: lineOf(text, at + 1) });
  }
  return list;
}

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

// A generated body at a dt its springs are stable at up to 8 x 16.
function stable(text) {
  return text.replace("dt\t\t\t{ 0.001 }", "dt\t\t\t{ 0.0005 }");
}

describe("the page of a sound body", () => {
  let page, trouble, made, first;
  before(async () => {
    // At a dt it is stable at: the 8 x 16 body as generated is unstable.
    made = h.makePage(stable(h.generate(8, 16)), "ball.scene");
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

  it("fills the window beside the panel, and stacks the panel under the view on a narrow window", async () => {
    const boxes = () => page.evaluate(() => {
      const r = (e) => { const b = document.querySelector(e).getBoundingClientRect(); return [b.left, b.top, b.right, b.bottom]; };
      return { view: r("#view"), panel: r("aside"), width: innerWidth, height: innerHeight };
    });
    let b = await boxes();
    assert.ok(Math.abs(b.view[2] - b.panel[0]) <= 1 && b.view[0] <= 1, `the view ${b.view} beside the panel ${b.panel}`);
    assert.ok(b.view[3] >= b.height - 1 && b.view[3] - b.view[1] > 0.9 * b.height, `the view ${b.view} is the window's height`);
    // The resize draws a frame: counted from before it, not after, where it may be drawn already.
    try {
      await h.afterFrame(page, () => page.setViewport({ width: 390, height: 800 }));
      b = await boxes();
      assert.ok(b.view[0] <= 1 && b.view[2] >= 389, `at 390 px the view ${b.view} is the window's width`);
      assert.ok(b.panel[1] >= b.view[3] - 1 && b.panel[2] - b.panel[0] >= 389, `the panel ${b.panel} is under the view`);
      assert.ok(h.coverage(await h.picture(page), BACKGROUND).share > 0.1, "the body is drawn at 390 px");
    } finally {
      await h.afterFrame(page, () => page.setViewport({ width: 1200, height: 800 }));
      await h.afterFrame(page, () => page.click("#reset"));
    }
    assert.ok(h.difference(first, await h.picture(page)) < 0.001, "back to the first picture");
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
    assert.deepEqual(await page.$$eval("#problems li[data-subject]", (l) => l.map((e) => e.textContent)), made.problems);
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

  it("turns with the arrow keys, pans with shift and the arrows, and R brings back the first picture", async () => {
    await page.focus("#view");
    await h.afterFrame(page, async () => { for (let i = 0; i < 6; i++) await page.keyboard.press("ArrowLeft"); });
    assert.ok(h.difference(first, await h.picture(page)) > 0.05, "the arrows turn the view");
    await h.afterFrame(page, () => page.keyboard.press("r"));
    await page.keyboard.down("Shift");
    await h.afterFrame(page, async () => { for (let i = 0; i < 4; i++) await page.keyboard.press("ArrowLeft"); });
    await page.keyboard.up("Shift");
    const moved = h.coverage(await h.picture(page), BACKGROUND);
    // The view goes left, so the body goes right.
    assert.ok(moved.x / first.width > 0.58, `shift and the left arrow move the body right, to ${moved.x / first.width}`);
    await h.afterFrame(page, () => page.keyboard.press("r"));
    assert.ok(h.difference(first, await h.picture(page)) < 0.001, "the reset picture is the first one");
  });

  it("zooms toward the pointer, not the middle", async () => {
    const box = await (await page.$("#view")).boundingBox();
    const before = h.coverage(first, BACKGROUND);
    await page.mouse.move(box.x + box.width * 0.25, box.y + box.height * 0.5);
    await h.afterFrame(page, () => page.mouse.wheel({ deltaY: -100 }));
    const after = h.coverage(await h.picture(page), BACKGROUND);
    await h.afterFrame(page, () => page.click("#reset"));
    // The place under the pointer stays: the body's middle, right of it,
    // moves farther right (by about 0.055 of the width).
    assert.ok(after.share > before.share + 0.05, `zoomed in: ${after.share}`);
    assert.ok(after.x / first.width > before.x / first.width + 0.03, `the middle moved from ${before.x} to ${after.x}`);
  });

  it("toggles each kind of spring in the legend", async () => {
    await h.afterFrame(page, () => page.click("#layer-springs"));
    const springsOn = await h.picture(page);
    await h.afterFrame(page, () => page.click("#kinds input[data-kind='ring']"));
    assert.ok(h.difference(springsOn, await h.picture(page)) > 0.005, "hiding the ring springs changes the picture");
    for (const kind of ["diagonal", "across", "pole"]) await page.click(`#kinds input[data-kind='${kind}']`);
    await h.afterFrame(page, () => page.click("#kinds input[data-kind='centre']"));
    await h.afterFrame(page, () => page.click("#kinds input[data-kind='centre']"));
    assert.ok(h.difference(first, await h.picture(page)) < 0.001, "with every kind hidden but the centre's, inside, the body alone shows");
    for (const kind of ["ring", "diagonal", "across", "pole"]) await page.click(`#kinds input[data-kind='${kind}']`);
    await h.afterFrame(page, () => page.click("#layer-springs"));
    assert.ok(h.difference(first, await h.picture(page)) < 0.001, "springs off");
  });

  it("colours the springs by body or by length, with a scale from the least to the greatest rest length", async () => {
    await h.afterFrame(page, () => page.click("#layer-springs"));
    const byKind = await h.picture(page);
    await h.afterFrame(page, () => page.click("input[name='spring-colour'][value='length']"));
    const byLength = await h.picture(page);
    assert.ok(h.difference(byKind, byLength) > 0.005, "by length differs from by kind");
    assert.ok(await page.$eval("#length-scale", (e) => !e.hidden), "the scale is shown");
    const rest = made.summary.find((l) => l.startsWith("spring rest lengths:"));
    const [, least, greatest] = /least ([\d.e-]+), mean [\d.e-]+, greatest ([\d.e-]+)/.exec(rest);
    const shown = [Number(await text(page, "#length-least")), Number(await text(page, "#length-greatest"))];
    assert.ok(Math.abs(shown[0] - Number(least)) < 1e-5 && Math.abs(shown[1] - Number(greatest)) < 1e-5,
      `the scale ${shown} against the summary's ${least} .. ${greatest}`);
    await h.afterFrame(page, () => page.click("input[name='spring-colour'][value='body']"));
    const byBody = await h.picture(page);
    assert.ok(h.difference(byBody, byKind) > 0.005 && h.difference(byBody, byLength) > 0.005, "by body differs from both");
    assert.ok(await page.$eval("#length-scale", (e) => e.hidden), "no scale by body");
    await page.click("input[name='spring-colour'][value='kind']");
    await h.afterFrame(page, () => page.click("#layer-springs"));
  });

  it("draws the masses as spheres of their radius", async () => {
    await h.afterFrame(page, () => page.click("#layer-spheres"));
    const spheres = h.coverage(await h.picture(page), BACKGROUND);
    // Spheres of radius 0.2 on a ball of radius 1 reach past its outline.
    assert.ok(spheres.share > h.coverage(first, BACKGROUND).share * 1.1, `with the spheres ${spheres.share} is covered`);
    await h.afterFrame(page, () => page.click("#layer-spheres"));
    assert.ok(h.difference(first, await h.picture(page)) < 0.001, "spheres off");
  });

  it("shows the axes in a corner, turned with the view", async () => {
    const red = (pic) => h.share(pic, (r, g, b) => r > 200 && g < 130 && b < 130) * pic.width * pic.height;
    const front = await h.picture(page, { overlays: true });
    assert.ok(red(front) > 30, `the x axis is drawn, in red: ${red(front)} pixels`);
    assert.equal(red(first), 0, "the body itself has no such red");
    await h.afterFrame(page, () => page.click("[data-axis='+x']"));
    assert.ok(red(await h.picture(page, { overlays: true })) < red(front) / 3, "looking along x, its axis is short");
    await h.afterFrame(page, () => page.click("#layer-axes"));
    assert.equal(red(await h.picture(page, { overlays: true })), 0, "the axes switched off");
    await page.click("#layer-axes");
    await h.afterFrame(page, () => page.click("#reset"));
  });

  it("saves the view as a PNG picture of the canvas", async () => {
    const saved = await page.evaluate(() => new Promise((done) => {
      const click = HTMLAnchorElement.prototype.click;
      HTMLAnchorElement.prototype.click = function () {
        HTMLAnchorElement.prototype.click = click;
        done({ href: this.href, name: this.download });
      };
      document.getElementById("save").click();
    }));
    assert.equal(saved.name, "ball.scene.png");
    assert.ok(saved.href.startsWith("data:image/png;base64,"));
    const png = h.decodePng(Buffer.from(saved.href.slice(saved.href.indexOf(",") + 1), "base64"));
    assert.ok(h.difference(first, png) < 0.01, "the saved picture is the view");
  });

  it("draws again after the WebGL context is lost and given back", async () => {
    await page.evaluate(() => { window.loser = document.getElementById("view").getContext("webgl2").getExtension("WEBGL_lose_context"); });
    await page.evaluate(() => { window.loser.loseContext(); });
    await page.waitForFunction(() => document.body.dataset.context === "lost");
    assert.equal(await page.evaluate(() => document.body.dataset.note), "lost");
    assert.match(await text(page, "#note"), /context lost/);
    assert.ok(await page.$eval("#note", (e) => !e.hidden), "the view says why it is empty");
    await h.afterFrame(page, async () => {
      await page.evaluate(() => { window.loser.restoreContext(); });
      await page.waitForFunction(() => document.body.dataset.context === "restored");
    });
    assert.ok(await page.$eval("#note", (e) => e.hidden), "the note is gone");
    assert.ok(h.difference(first, await h.picture(page)) < 0.001, "the picture is back");
  });

  it("names a mass or a triangle that a click finds, with its index, place and line", async () => {
    const doc = fs.readFileSync(made.doc, "latin1");
    const box = await (await page.$("#view")).boundingBox();
    const middleOfView = () => page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    // Seen from +z, the pole "ball end1" at (0, 0, 1) is in the middle.
    await h.afterFrame(page, () => page.click("#layer-masses"));
    await h.afterFrame(page, middleOfView);
    const end1 = masses(doc).findIndex((m) => m.name === "ball end1");
    assert.equal(await page.evaluate(() => document.body.dataset.selected), `mass ${end1}`);
    assert.equal(await text(page, "#picked"),
      `mass ${end1} "ball end1"\nat (0, 0, 1)\nline ${masses(doc)[end1].line}\nmass 10, radius 0.2, velocity (0, 0, 0)`);
    await h.afterFrame(page, () => page.click("#layer-masses"));
    // Without the masses, the click finds a triangle about that pole.
    await h.afterFrame(page, middleOfView);
    const picked = await text(page, "#picked");
    const [, t] = /^triangle (\d+)\n/.exec(picked);
    const block = blockAt(doc, "\ttriangle\n\t{", Number(t));
    assert.match(picked, new RegExp(`\\nline ${lineOf(doc, block + 1)}\\n`));
    assert.match(picked, /corners .*"ball end1"/);
    assert.ok(doc.slice(block, doc.indexOf("\n\t}", block)).includes('"ball vx end1"'), "the triangle has that pole");
    await h.afterFrame(page, () => page.keyboard.press("Escape"));
    assert.equal(await page.evaluate(() => document.body.dataset.selected), "");
    assert.equal(await text(page, "#picked"), "");
  });

  // What the search field finds: a query, and the element with its text.
  for (const [what, query, want] of [
    ["a mass's name", () => "ball 3_5", (doc) => { const i = masses(doc).findIndex((m) => m.name === "ball 3_5"); return `mass ${i}`; }],
    // The line of a connection's length field is in its block.
    ["a line", (doc) => String(lineOf(doc, doc.indexOf("\tlength", blockAt(doc, "\nconnection\n{", 9)))), () => "spring 9"],
    ["a spring's name", () => "ball 0_0->0_1", () => "spring 0"],
    ["a triangle's index", () => "triangle 12", () => "triangle 12"],
  ]) {
    it(`finds and names what a search for ${what} names`, async () => {
      const doc = fs.readFileSync(made.doc, "latin1");
      await page.click("#search", { clickCount: 3 });
      await page.keyboard.type(query(doc));
      await h.afterFrame(page, () => page.keyboard.press("Enter"));
      assert.equal(await page.evaluate(() => document.body.dataset.selected), want(doc));
      assert.match(await text(page, "#picked"), new RegExp(`^${want(doc)}\\b[^]*\\nline \\d+\\n`));
      assert.ok(await page.$$eval("#search-results li", (l) => l.length) >= 1);
      await page.click("#search", { clickCount: 3 });
      await page.keyboard.press("Backspace");
      await h.afterFrame(page, async () => { await page.focus("#view"); await page.keyboard.press("Escape"); });
      await h.afterFrame(page, () => page.click("#reset"));
    });
  }

  it("loaded and ran with no console error and no request but for the page", () => {
    assert.deepEqual(trouble, []);
  });
});

// Damaged documents: each edit, the problem to click (by a fragment of its
// line) and what the page must select.
function doubleField(text, k) {
  const at = text.indexOf("\n", blockAt(text, "\nobject\n{", k) + 8) + 1;  // after the template line
  return text.slice(0, at) + "\tmass\t\t{ 1 }\n\tmass\t\t{ 1 }\n" + text.slice(at);
}
function setWidth(text, width) {
  return text.replace('name\t\t{ "ball width" }\n\texpression\t{ 1 }', `name\t\t{ "ball width" }\n\texpression\t{ ${width} }`);
}
function joinTwice(text) {
  // The second spring of the first node gets the first one's ends.
  return text.replace('connect\t\t{ "ball 0_0", "ball 1_1" }', 'connect\t\t{ "ball 0_0", "ball 0_1" }');
}

// Beside what is selected: how many triangles and edges the selection
// holds, the body it lights, where the yellow is, and what the view says
// when it has nothing to draw.
const damages = [
  {
    name: "a y axis parallel to the x axis",
    edit: (t) => t.replace("vector { 0, 1, 0 }", "vector { 2, 0, 0 }"),
    click: "is parallel to the x axis",
    selected: "constant",
    body: "0",
    // Only the centre has a known position: the view says so.
    note: /^Nothing can be drawn but loose masses: 1 of the document's 21 masses has a known position, so none of its 36 triangles/,
    bodies: /1 of 21 masses, 0 of 84 springs, 0 of 36 triangles drawn/,
  },
  // The problem is reported at the piece's first triangle, at the pole; it
  // is about the three edges around the hole.
  { name: "a deleted triangle", edit: (t) => deleteTriangle(t, 15), click: "V - E + F", selected: "triangle 0",
    triangles: "0", edges: "3", yellowInMiddle: true, openAfter: true },
  { name: "a triangle used the same way as its neighbour", edit: (t) => swapFirstTwoVertices(t, 7),
    click: "runs the same way", triangles: "2", edges: "1", yellowInMiddle: true, activate: " " },
  // The constant's body is lit whole.
  { name: "a negative width", edit: (t) => setWidth(t, -1), click: "is turned inside out", selected: "constant",
    body: "0", yellowShare: 0.15 },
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
        if (damage.activate) {
          await item.focus();
          await h.afterFrame(page, () => page.keyboard.press(damage.activate));
        } else {
          await h.afterFrame(page, () => item.click());
        }
        const state = await page.evaluate(() => ({ ...document.body.dataset }));
        if (damage.selected) assert.equal(state.selected, damage.selected);
        if (damage.triangles) assert.equal(state.selectedTriangles, damage.triangles);
        if (damage.edges) assert.equal(state.selectedEdges, damage.edges);
        if (damage.body) assert.equal(state.selectedBody, damage.body);
        if (damage.note) {
          assert.equal(state.note, "nothing");
          assert.match(await text(page, "#note"), damage.note);
          assert.match(await text(page, "#bodies"), damage.bodies);
        } else {
          assert.equal(state.note, "", "the view has something to draw");
        }
        const pic = await h.picture(page);
        const yellow = (r, g, b) => h.near([r, g, b], 0, SELECTED);
        if (damage.yellowInMiddle) {
          // The view is turned to the subject and frames it.
          const c = colourCentre(pic, SELECTED);
          assert.ok(c.count > 50 && Math.abs(c.x - 0.5) < 0.12 && Math.abs(c.y - 0.5) < 0.12,
            `the yellow is about the middle: ${JSON.stringify(c)}`);
        }
        if (damage.yellowShare) assert.ok(h.share(pic, yellow) > damage.yellowShare, "the body is lit");
        assert.equal(await item.evaluate((e) => e.getAttribute("aria-selected")), "true");
        assert.equal(await page.$$eval("#problems li.selected", (l) => l.length), 1);
        if (damage.reach !== undefined) {
          // The view is turned to the element, which is drawn in the
          // selection's colour at the middle.
          assert.ok(h.colourNearMiddle(await h.picture(page), SELECTED, damage.reach), "selected in the middle");
        }
        // Escape clears the selection; what is left shows the open edges.
        await h.afterFrame(page, () => page.keyboard.press("Escape"));
        assert.equal(await page.evaluate(() => document.body.dataset.selected), "");
        assert.equal(await page.$$eval("#problems li.selected", (l) => l.length), 0);
        const cleared = await h.picture(page);
        assert.equal(h.share(cleared, (r, g, b) => h.near([r, g, b], 0, SELECTED, 20)), 0, "no yellow is left");
        if (damage.openAfter) assert.ok(h.share(cleared, (r, g, b) => h.near([r, g, b], 0, OPEN, 30)) > 0.0005, "open edges");
        assert.deepEqual(trouble, []);
      } finally {
        await page.close();
      }
    });
  }
});

describe("the problems' list", () => {
  it("filters the errors and the warnings", async () => {
    const made = h.makePage(swapFirstTwoVertices(h.generate(8, 16), 7), "filtered.scene");
    const errors = made.problems.filter((l) => l.includes(": error: ")).length;
    const warnings = made.problems.filter((l) => l.includes(": warning: ")).length;
    assert.ok(errors > 0 && warnings > 0, made.problems.join("\n"));
    const { page, trouble } = await h.open(browser, made.html);
    try {
      const shown = () => page.$$eval("#problems li", (l) => l.filter((e) => !e.hidden).map((e) => e.className));
      assert.match(await text(page, "#error-count"), new RegExp(`\\(${errors}\\)`));
      assert.match(await text(page, "#warning-count"), new RegExp(`\\(${warnings}\\)`));
      await page.click("#show-errors");
      assert.deepEqual(await shown(), Array(warnings).fill("warning"));
      await page.click("#show-warnings");
      assert.deepEqual(await shown(), []);
      await page.click("#show-errors");
      assert.equal((await shown()).length, errors);
      assert.deepEqual(trouble, []);
    } finally {
      await page.close();
    }
  });
});

describe("the sides of a surface, its light and its shading", () => {
  const inner = (r, g, b) => r > b + 60 && r > g + 25;  // the inner side's vermillion, lit or not, and its stripes
  let page, trouble, sound;
  before(async () => {
    ({ page, trouble } = await h.open(browser, h.makePage(h.generate(8, 16), "sides.scene").html));
    sound = await h.picture(page);
  });
  after(async () => { await page.close(); });

  it("draws a body turned inside out in the inner side's colour, a sound one in its own", async () => {
    const made = h.makePage(setWidth(h.generate(8, 16), -1), "inside-out.scene");
    assert.equal(made.status, 1);
    const opened = await h.open(browser, made.html);
    try {
      const inside = await h.picture(opened.page);
      const covered = (pic) => h.coverage(pic, BACKGROUND).share;
      assert.ok(Math.abs(covered(inside) - covered(sound)) < 0.02, "the same outline");
      assert.ok(h.share(sound, inner) / covered(sound) < 0.01, "a sound body shows its outer side");
      assert.ok(h.share(inside, inner) / covered(inside) > 0.8, "an inside-out body shows its inner side");
      const swatch = await opened.page.$$eval("#legend span", (items) => {
        const item = items.find((e) => e.textContent.includes("inner side"));
        return getComputedStyle(item.querySelector(".swatch")).backgroundColor.match(/\d+/g).map(Number);
      });
      assert.ok(inner(...swatch), `the legend's inner side ${swatch} is that colour`);
      assert.deepEqual(opened.trouble, []);
    } finally {
      await opened.page.close();
    }
  });

  it("keeps the side away from the light well apart from the background", () => {
    // Only the smoothed rim of the outline may come near the background.
    let covered = 0, dim = 0;
    for (let i = 0; i < sound.rgb.length; i += 3) {
      if (h.near(sound.rgb, i, BACKGROUND, 6)) continue;
      covered++;
      if (h.near(sound.rgb, i, BACKGROUND, 45)) dim++;
    }
    assert.ok(dim / covered < 0.02, `${dim} of ${covered} pixels drawn are within 45 of the background`);
  });

  it("offers flat and smooth shading and a wireframe", async () => {
    const pictures = {};
    for (const shading of ["smooth", "wireframe", "flat"]) {
      await h.afterFrame(page, () => page.click(`input[name='shading'][value='${shading}']`));
      pictures[shading] = await h.picture(page);
    }
    assert.ok(h.difference(sound, pictures.flat) < 0.001, "flat is the first picture");
    assert.ok(h.difference(pictures.flat, pictures.smooth) > 0.05, "smooth differs from flat");
    const wire = h.coverage(pictures.wireframe, BACKGROUND).share, whole = h.coverage(sound, BACKGROUND).share;
    assert.ok(wire > 0.03 && wire < 0.6 * whole, `the wireframe covers ${wire}, the surface ${whole}`);
    assert.deepEqual(trouble, []);
  });
});

describe("a scene of two bodies", () => {
  it("is framed whole and centred", async () => {
    const moon = stable(h.generate(6, 12, "moon")).replace(
      'name\t\t{ "moon position" }\n\texpression\t{ vector { 0, 0, 0 } }',
      'name\t\t{ "moon position" }\n\texpression\t{ vector { 3, 0, 0 } }');
    const made = h.makePage(h.merge([stable(h.generate(8, 16)), moon]), "scene.scene");
    assert.equal(made.status, 0, made.problems.join("\n"));
    const { page, trouble } = await h.open(browser, made.html);
    try {
      const pic = await h.picture(page);
      const c = h.coverage(pic, BACKGROUND), e = h.extent(pic, BACKGROUND);
      assert.ok(Math.abs(c.y / pic.height - 0.5) < 0.03, `the bodies' middle height ${c.y}`);
      assert.ok(Math.abs(e.left - (1 - e.right)) < 0.03 && Math.abs(e.top - (1 - e.bottom)) < 0.03,
        `the margins ${JSON.stringify(e)} are even`);
      assert.ok(e.right - e.left > 0.8 || e.bottom - e.top > 0.8, `the scene fills the view: ${JSON.stringify(e)}`);
      // Both bodies: the moon's colour is the second body's.
      assert.ok(h.share(pic, (r, g, b) => r > b + 40 && g > b + 20) > 0.02, "the second body is drawn");
      assert.deepEqual(trouble, []);
    } finally {
      await page.close();
    }
  });
});

describe("the standard views", () => {
  it("look along each axis, framing the body", async () => {
    // Twice as wide (x) as it is high (y) and deep (z).
    const made = h.makePage(setWidth(h.generate(8, 16), 2), "wide.scene");
    const { page, trouble } = await h.open(browser, made.html);
    try {
      for (const [axis, ratio] of [["+z", 2], ["-z", 2], ["+x", 1], ["-x", 1], ["+y", 2]]) {
        await h.afterFrame(page, () => page.click(`[data-axis='${axis}']`));
        const e = h.extent(await h.picture(page), BACKGROUND);
        const seen = Math.max(e.width, e.height) / Math.min(e.width, e.height);
        assert.ok(Math.abs(seen - ratio) < 0.15 * ratio, `from ${axis}: ${e.width} x ${e.height}`);
        assert.ok(Math.abs(e.left - (1 - e.right)) < 0.03, `from ${axis}: centred`);
      }
      assert.deepEqual(trouble, []);
    } finally {
      await page.close();
    }
  });
});
