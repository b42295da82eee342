// Computes the expected boxes of the flex layout conformance cases with a real browser.
//
//   cd tools/flex-fixtures && npm install && node generate.mjs [case.json ...]
//
// Reads every case under libs/tovrin-gui/layout/tests/cases (or the files named), renders its tree
// in Debian's Chromium (every box `display: flex; box-sizing: border-box; position: relative`, the
// case's own style on top), and writes each box's rectangle back into the file as
// "expected": [x, y, width, height], x and y relative to the parent's border box. CI never runs this:
// the layout test compares the engine with the committed numbers.
//
// A case is {"description": "...", "root": box}, a box {"style": {css: value}, "children": [box]},
// with CSS property names and values from the engine's subset (lengths in px or %; shorthands for
// margin, padding, border-width, inset and gap). To add one, write the file without "expected",
// run this, look at the numbers and commit both. The root needs a fixed width and height: it sits
// in the page's body, where an auto size would not be a flex item's.

import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const casesDir = path.resolve(here, '../../libs/tovrin-gui/layout/tests/cases');

function chromiumPath() {
  const found = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  if (!found) throw new Error('chromium is not on PATH (apt-get install -y chromium)');
  return found;
}

const baseStyle = [
  'display:flex', 'box-sizing:border-box', 'position:relative', 'margin:0', 'padding:0',
  'border:0 solid black', 'min-width:auto', 'min-height:auto', 'scrollbar-width:none',
].join(';');

// Runs in the page: builds the tree, then reads every rectangle.
function renderAndMeasure({ tree, baseStyle }) {
  document.body.style.margin = '0';
  document.body.replaceChildren();
  const elements = [];
  const build = (node, parent) => {
    const el = document.createElement('div');
    el.setAttribute('style', baseStyle);
    for (const [key, value] of Object.entries(node.style ?? {})) el.style.setProperty(key, String(value));
    parent.appendChild(el);
    elements.push({ node, el, parent: parent === document.body ? null : parent });
    for (const child of node.children ?? []) build(child, el);
  };
  build(tree, document.body);
  const boxes = [];
  for (const { el, parent } of elements) {
    // A box that is not rendered (display: none, or inside one) reads as an empty box at the origin.
    if (el.getClientRects().length === 0) {
      boxes.push([0, 0, 0, 0]);
      continue;
    }
    const r = el.getBoundingClientRect();
    const p = parent ? parent.getBoundingClientRect() : { left: 0, top: 0 };
    boxes.push([r.left - p.left, r.top - p.top, r.width, r.height]);
  }
  return boxes;
}

function assign(node, boxes, index) {
  node.expected = boxes[index.next++].map((v) => Math.round(v * 1e4) / 1e4);
  for (const child of node.children ?? []) assign(child, boxes, index);
}

// One box per line keeps the committed files readable and their diffs small.
function format(value, indent = '') {
  if (Array.isArray(value)) {
    if (value.every((v) => typeof v !== 'object')) return JSON.stringify(value);
    if (value.length === 0) return '[]';
    const inner = value.map((v) => indent + '  ' + format(v, indent + '  '));
    return '[\n' + inner.join(',\n') + '\n' + indent + ']';
  }
  if (value && typeof value === 'object') {
    const entries = Object.entries(value);
    if (entries.every(([, v]) => typeof v !== 'object' || v === null)) return JSON.stringify(value);
    const inner = entries.map(([k, v]) => indent + '  ' + JSON.stringify(k) + ': ' + format(v, indent + '  '));
    return '{\n' + inner.join(',\n') + '\n' + indent + '}';
  }
  return JSON.stringify(value);
}

const files = process.argv.length > 2
  ? process.argv.slice(2).map((f) => path.resolve(f))
  : readdirSync(casesDir).filter((f) => f.endsWith('.json')).sort().map((f) => path.join(casesDir, f));

const browser = await chromium.launch({
  executablePath: chromiumPath(),
  headless: true,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1200, height: 900 }, deviceScaleFactor: 1 });
  await page.setContent('<!DOCTYPE html><html><head></head><body></body></html>');
  for (const file of files) {
    const testCase = JSON.parse(readFileSync(file, 'utf8'));
    const boxes = await page.evaluate(renderAndMeasure, { tree: testCase.root, baseStyle });
    assign(testCase.root, boxes, { next: 0 });
    writeFileSync(file, format(testCase) + '\n');
    console.log(`${path.basename(file)}: ${boxes.length} boxes`);
  }
} finally {
  await browser.close();
}
