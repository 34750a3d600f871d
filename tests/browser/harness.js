"use strict";
// What the browser tests and the first-frame benchmark share: making pages
// with the built programs, driving Debian's Chromium headless with WebGL on
// SwiftShader, and reading screenshots as pixels.
const { execFileSync, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const zlib = require("node:zlib");

// The system Chromium: CHROMIUM_PATH, or the first of its names on PATH.
function findChromium() {
  if (process.env.CHROMIUM_PATH) return fs.existsSync(process.env.CHROMIUM_PATH) ? process.env.CHROMIUM_PATH : null;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  return null;
}

function programs() {
  const gen = process.env.ELLIPSOID_GEN, check = process.env.ELLIPSOID_CHECK;
  if (!gen || !check) throw new Error("ELLIPSOID_GEN and ELLIPSOID_CHECK must name the built programs");
  return { gen, check, merge: process.env.ELLIPSOID_MERGE };
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "ellipsoid-viewer-"));
process.on("exit", () => fs.rmSync(scratch, { recursive: true, force: true }));

function generate(stacks, slices, prefix = "ball") {
  return execFileSync(programs().gen, [String(stacks), String(slices), prefix], {
    encoding: "latin1", maxBuffer: 1 << 30,
  });
}

// One scene of the bodies of several documents, by ellipsoid-merge.
function merge(texts) {
  const { merge: program } = programs();
  if (!program) throw new Error("ELLIPSOID_MERGE must name the built ellipsoid-merge");
  const files = texts.map((text, i) => {
    const file = path.join(scratch, `part-${i}.scene`);
    fs.writeFileSync(file, text, "latin1");
    return file;
  });
  return execFileSync(program, files, { encoding: "latin1", maxBuffer: 1 << 30 });
}

// Checks `text` as the document `name` (a file name in the scratch folder)
// and writes its page; returns the page's path and the checker's status,
// summary and problem lines; `options` go before the others.
function makePage(text, name, options = []) {
  const doc = path.join(scratch, name);
  const html = doc + ".html";
  fs.writeFileSync(doc, text, "latin1");
  // Run beside the document, so that its messages name it as a user would.
  const run = spawnSync(programs().check, [...options, "--html", name + ".html", name], {
    cwd: scratch, encoding: "latin1", maxBuffer: 1 << 30,
  });
  const lines = (s) => s.split("\n").filter((l) => l.length > 0);
  return { html, doc, status: run.status, summary: lines(run.stdout), problems: lines(run.stderr) };
}

async function launch() {
  const puppeteer = require("puppeteer-core");
  const executablePath = findChromium();
  if (!executablePath) throw new Error("no Chromium found");
  const args = [
    "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--no-first-run", "--disable-quic", "--disable-default-apps",
    `--user-data-dir=${fs.mkdtempSync(path.join(scratch, "profile-"))}`,
  ];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return puppeteer.launch({
    executablePath, headless: true, args, defaultViewport: { width: 1200, height: 800, deviceScaleFactor: 1 },
  });
}

// Opens a page, keeping every console error, page error, failed request
// and request for anything but the page itself.
async function open(browser, htmlPath) {
  const page = await browser.newPage();
  const url = "file://" + htmlPath;
  const trouble = [];
  page.on("console", (m) => { if (m.type() === "error") trouble.push("console: " + m.text()); });
  page.on("pageerror", (e) => trouble.push("page error: " + e.message));
  page.on("requestfailed", (r) => trouble.push("failed request: " + r.url()));
  page.on("request", (r) => { if (r.url() !== url) trouble.push("request: " + r.url()); });
  await page.goto(url, { waitUntil: "load" });
  await page.waitForFunction(() => document.body.dataset.firstFrame === "shown", { timeout: 60000 });
  return { page, trouble };
}

// Runs `action` and waits until the page has drawn a frame after it.
async function afterFrame(page, action) {
  const before = await page.evaluate(() => Number(document.body.dataset.frames || 0));
  await action();
  await page.waitForFunction((n) => Number(document.body.dataset.frames || 0) > n, { timeout: 30000 }, before);
  // One more animation frame, so that the drawn frame is on the screen.
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done())));
}

// ---- screenshots as pixels ----

// Decodes a PNG of 8-bit RGB or RGBA, as Chromium writes them.
function decodePng(png) {
  let at = 8, width = 0, height = 0, channels = 0;
  const parts = [];
  while (at < png.length) {
    const size = png.readUInt32BE(at), type = png.toString("latin1", at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + size);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6) || body[12] !== 0) throw new Error("unexpected PNG format");
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === "IDAT") {
      parts.push(body);
    }
    at += 12 + size;
  }
  const raw = zlib.inflateSync(Buffer.concat(parts));
  const stride = width * channels, rgb = new Uint8Array(width * height * 3);
  let previous = new Uint8Array(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = new Uint8Array(stride);
    for (let i = 0; i < stride; i++) {
      const left = i >= channels ? out[i - channels] : 0, up = previous[i];
      const upLeft = i >= channels ? previous[i - channels] : 0;
      let guess = 0;
      if (filter === 1) guess = left;
      else if (filter === 2) guess = up;
      else if (filter === 3) guess = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft, pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
        guess = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      out[i] = (line[i] + guess) & 255;
    }
    for (let x = 0; x < width; x++) {
      for (let k = 0; k < 3; k++) rgb[3 * (y * width + x) + k] = out[x * channels + k];
    }
    previous = out;
  }
  return { width, height, rgb };
}

// The canvas as the screen shows it: the drawing alone, without what the
// page lays over it (the axes and a note), unless `overlays` is set.
async function picture(page, { overlays = false } = {}) {
  const canvas = await page.$("#view");
  const box = await canvas.boundingBox();
  if (!overlays) await page.$$eval(".overlay", (list) => list.forEach((e) => { e.style.visibility = "hidden"; }));
  try {
    const png = await page.screenshot({
      clip: { x: Math.round(box.x), y: Math.round(box.y), width: Math.round(box.width), height: Math.round(box.height) },
    });
    return decodePng(Buffer.from(png));
  } finally {
    if (!overlays) await page.$$eval(".overlay", (list) => list.forEach((e) => { e.style.visibility = ""; }));
  }
}

const near = (rgb, i, colour, tolerance = 40) =>
  Math.abs(rgb[i] - colour[0]) + Math.abs(rgb[i + 1] - colour[1]) + Math.abs(rgb[i + 2] - colour[2]) <= tolerance;

// The share of the pixels that are not the background, and their middle.
function coverage(pic, background) {
  let count = 0, sx = 0, sy = 0;
  for (let y = 0; y < pic.height; y++) {
    for (let x = 0; x < pic.width; x++) {
      if (!near(pic.rgb, 3 * (y * pic.width + x), background, 6)) {
        count++;
        sx += x;
        sy += y;
      }
    }
  }
  return { share: count / (pic.width * pic.height), x: sx / Math.max(count, 1), y: sy / Math.max(count, 1) };
}

// The share of the pixels that differ between two pictures of one size.
function difference(a, b) {
  if (a.width !== b.width || a.height !== b.height) return 1;
  let differ = 0;
  for (let i = 0; i < a.rgb.length; i += 3) {
    if (!near(a.rgb, i, [b.rgb[i], b.rgb[i + 1], b.rgb[i + 2]], 6)) differ++;
  }
  return differ / (a.width * a.height);
}

// The share of the pixels for which `test(r, g, b)` holds.
function share(pic, test) {
  let n = 0;
  for (let i = 0; i < pic.rgb.length; i += 3) if (test(pic.rgb[i], pic.rgb[i + 1], pic.rgb[i + 2])) n++;
  return n / (pic.width * pic.height);
}

// The box of the pixels that are not the background, as shares of the
// picture's width and height.
function extent(pic, background) {
  let left = Infinity, right = -Infinity, top = Infinity, bottom = -Infinity;
  for (let y = 0; y < pic.height; y++) {
    for (let x = 0; x < pic.width; x++) {
      if (!near(pic.rgb, 3 * (y * pic.width + x), background, 6)) {
        left = Math.min(left, x); right = Math.max(right, x); top = Math.min(top, y); bottom = Math.max(bottom, y);
      }
    }
  }
  return { left: left / pic.width, right: (right + 1) / pic.width, top: top / pic.height, bottom: (bottom + 1) / pic.height,
    width: right + 1 - left, height: bottom + 1 - top };
}

// Whether some pixel within `reach` of the picture's middle has `colour`.
function colourNearMiddle(pic, colour, reach) {
  const cx = Math.floor(pic.width / 2), cy = Math.floor(pic.height / 2);
  for (let y = cy - reach; y <= cy + reach; y++) {
    for (let x = cx - reach; x <= cx + reach; x++) {
      if (near(pic.rgb, 3 * (y * pic.width + x), colour)) return true;
    }
  }
  return false;
}

module.exports = {
  findChromium, generate, merge, makePage, launch, open, afterFrame, picture, decodePng, coverage, difference,
  colourNearMiddle, share, extent, near, scratch,
};
