// Compares this engine with handlebars.js on the fixtures.
//   node compare.js check <fixtures-dir> <outputs-dir>
//     renders each fixture once and fails unless the bytes equal <outputs-dir>/<name>.out
//   node compare.js time <fixtures-dir> <benchmark-json>
//     prints the time per render (compiled once, like the C++ benchmark) beside the C++
//     time from Google Benchmark's JSON output
// handlebars is found through NODE_PATH (run.sh installs it outside the source tree).
'use strict';
const fs = require('fs');
const path = require('path');
const Handlebars = require('handlebars');

const NAMES = ['mcp', 'command', 'path'];
const [mode, fixtures, other] = process.argv.slice(2);
Handlebars.registerHelper('json', (value) => new Handlebars.SafeString(JSON.stringify(value)));
Handlebars.registerHelper('eq', (a, b) => a === b);

function load(name) {
  const template = Handlebars.compile(fs.readFileSync(path.join(fixtures, name + '.hbs'), 'utf8'));
  const data = JSON.parse(fs.readFileSync(path.join(fixtures, name + '.json'), 'utf8'));
  return { template, data };
}

// The first byte offset where the two buffers differ, or -1.
function firstDifference(a, b) {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) if (a[i] !== b[i]) return i;
  return a.length === b.length ? -1 : n;
}

function check() {
  let same = true;
  for (const name of NAMES) {
    const { template, data } = load(name);
    const js = Buffer.from(template(data), 'utf8');
    const cpp = fs.readFileSync(path.join(other, name + '.out'));
    const at = firstDifference(js, cpp);
    if (at < 0) continue;
    same = false;
    const around = (buffer) => JSON.stringify(buffer.subarray(Math.max(0, at - 20), at + 20).toString('utf8'));
    console.error(`${name}: outputs differ at byte ${at}\n  handlebars.js: ${around(js)}\n  C++:           ${around(cpp)}`);
  }
  if (!same) process.exit(1);
  console.log(`outputs equal for ${NAMES.join(', ')}`);
}

function nsPerRender(render, data) {
  let iterations = 1;
  for (;;) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < iterations; i++) render(data);
    const elapsed = Number(process.hrtime.bigint() - start);
    if (elapsed > 5e8) return elapsed / iterations;
    iterations *= 2;
  }
}

function time() {
  const cpp = {};
  for (const b of JSON.parse(fs.readFileSync(other, 'utf8')).benchmarks) {
    const scale = { ns: 1, us: 1e3, ms: 1e6, s: 1e9 }[b.time_unit];
    cpp[b.name.replace('render/', '')] = b.real_time * scale;
  }
  console.log(`handlebars.js ${Handlebars.VERSION}`);
  console.log('template   handlebars.js ns   C++ ns   ratio (js / C++)');
  for (const name of NAMES) {
    const { template, data } = load(name);
    template(data);
    const js = nsPerRender(template, data);
    const ratio = cpp[name] ? (js / cpp[name]).toFixed(2) : 'n/a';
    console.log(`${name.padEnd(10)} ${js.toFixed(0).padStart(16)} ${(cpp[name] || 0).toFixed(0).padStart(8)}   ${ratio}`);
  }
}

if (mode === 'check') check();
else if (mode === 'time') time();
else {
  console.error('usage: node compare.js check|time <fixtures-dir> <outputs-dir|benchmark-json>');
  process.exit(2);
}
