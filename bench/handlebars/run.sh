#!/usr/bin/env bash
# Runs the Handlebars render benchmark and, when Node.js is available, the same
# templates through handlebars.js, printing the ratio per template.
set -euo pipefail
build=${1:?usage: run.sh <build-dir>}
here=$(cd "$(dirname "$0")" && pwd)
bin="$build/bench/handlebars/handlebars_bench"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bin" --benchmark_out="$out" --benchmark_out_format=json
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "node or npm not found: skipping the handlebars.js comparison"
  exit 0
fi
if [ ! -d "$here/node_modules/handlebars" ]; then
  (cd "$here" && npm install --no-save --silent handlebars >/dev/null) || {
    echo "could not install the npm package handlebars: skipping the comparison"
    exit 0
  }
fi
node "$here/compare.js" "$here/fixtures" "$out"
