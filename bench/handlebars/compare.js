// Renders the fixtures with handlebars.js (compiled once, like the C++ benchmark) and
// prints the time per render beside the C++ time from Google Benchmark's JSON output.
// Usage: node compare.js <fixtures-dir> <benchmark-json>
'use strict';
const fs = require('fs');
const path = require('path');
const Handlebars = require('handlebars');

const [fixtures, cppJson] = process.argv.slice(2);
Handlebars.registerHelper('json', (value) => new Handlebars.SafeString(JSON.stringify(value)));
Handlebars.registerHelper('eq', (a, b) => a === b);

const cpp = {};
for (const b of JSON.parse(fs.readFileSync(cppJson, 'utf8')).benchmarks) {
  const scale = { ns: 1, us: 1e3, ms: 1e6, s: 1e9 }[b.time_unit];
  cpp[b.name.replace('render/', '')] = b.real_time * scale;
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

console.log('template   handlebars.js ns   C++ ns   ratio (js / C++)');
for (const name of ['mcp', 'command', 'path']) {
  const template = Handlebars.compile(fs.readFileSync(path.join(fixtures, name + '.hbs'), 'utf8'));
  const data = JSON.parse(fs.readFileSync(path.join(fixtures, name + '.json'), 'utf8'));
  template(data);
  const js = nsPerRender(template, data);
  const ratio = cpp[name] ? (js / cpp[name]).toFixed(2) : 'n/a';
  console.log(`${name.padEnd(10)} ${js.toFixed(0).padStart(16)} ${(cpp[name] || 0).toFixed(0).padStart(8)}   ${ratio}`);
}
