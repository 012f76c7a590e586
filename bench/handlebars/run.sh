#!/usr/bin/env bash
# Runs the Handlebars render benchmark and, when Node.js is available, the same
# templates through handlebars.js 4.7, printing the ratio per template. Before any
# timing, both engines render each fixture once and must give the same bytes.
set -euo pipefail
build=${1:?usage: run.sh <build-dir>}
here=$(cd "$(dirname "$0")" && pwd)
bin="$build/bench/handlebars/handlebars_bench"
# The peer lives in the user's cache, outside the source tree.
peer="${XDG_CACHE_HOME:-$HOME/.cache}/fennowick-bench/handlebars-4.7"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

peer_version() {
  node -p "require('$peer/node_modules/handlebars/package.json').version" 2>/dev/null || true
}

compare=yes
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "node or npm not found: skipping the handlebars.js comparison"
  compare=no
elif [[ "$(peer_version)" != 4.7.* ]]; then
  mkdir -p "$peer"
  (cd "$peer" && npm install --no-save --no-audit --no-fund --silent handlebars@4.7 >/dev/null) || {
    echo "could not install the npm package handlebars@4.7: skipping the comparison"
    compare=no
  }
fi

if [ "$compare" = yes ]; then
  "$bin" --render-to="$work"
  NODE_PATH="$peer/node_modules" node "$here/compare.js" check "$here/fixtures" "$work"
fi
"$bin" --benchmark_out="$work/times.json" --benchmark_out_format=json
if [ "$compare" = yes ]; then
  NODE_PATH="$peer/node_modules" node "$here/compare.js" time "$here/fixtures" "$work/times.json"
fi
