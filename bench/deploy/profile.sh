#!/usr/bin/env bash
# Counts the instructions of a cold and a warm deploy of the generated workspace with
# callgrind and prints the totals and the costliest functions (inclusive). Instruction counts
# stay put when other work shares the machine, which wall-clock times do not, so they are the
# figure to compare a change by. Not run by `make bench`.
# Usage: profile.sh <build-dir> [commands (default 1000)] [functions shown (default 40)]
set -euo pipefail
build=${1:?usage: profile.sh <build-dir> [commands] [functions]}
commands=${2:-1000}
shown=${3:-40}
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$build" && pwd)/src/fennowick
command -v valgrind >/dev/null || { echo "valgrind not found (make bench installs it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/generate.py" "$work" --commands "$commands"
cp -r "$work/seed/." "$work/ws/"
for run in cold warm; do
  (cd "$work/ws" && XDG_CONFIG_HOME="$work/user-config" FENNOWICK_CI=1 \
    valgrind --tool=callgrind --callgrind-out-file="$work/$run.out" "$bin" deploy --offline \
    >/dev/null 2>"$work/$run.log")
  echo "== $run deploy: $(grep -o 'Collected : [0-9]*' "$work/$run.log") instructions"
  # `head` closes the pipe early; that is no failure of the listing.
  { callgrind_annotate --inclusive=yes "$work/$run.out" 2>/dev/null |
    grep -E '^ *[0-9,]+ \([ 0-9.]+%\) ' | grep -v '???:0x' | head -n "$shown" | cut -c1-160; } || true
done
