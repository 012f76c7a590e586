#!/usr/bin/env bash
# Checks that two builds of fennowick deploy the generated workspace alike: the same files,
# links, cache.toml and .gitignore, and the same output, for a dry run, a cold deploy, a warm
# deploy and a deploy after the user edited one target and deleted another. Both builds work
# in the same directory, since the workspace path is part of what is rendered.
# Usage: same_output.sh <old fennowick> <new fennowick> [commands (default 1000)]
set -euo pipefail
old=$(realpath "${1:?usage: same_output.sh <old binary> <new binary> [commands]}")
new=$(realpath "${2:?usage: same_output.sh <old binary> <new binary> [commands]}")
commands=${3:-1000}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dir="$work/w"

deploy() {
  (cd "$dir/ws" && XDG_CONFIG_HOME="$dir/user-config" FENNOWICK_CI=1 "$1" deploy --offline "${@:2}")
}

# Runs every step with one binary and keeps what each step left and printed under $2.
steps() {
  local bin=$1 out=$2
  rm -rf "$dir"
  python3 "$here/generate.py" "$dir" --commands "$commands"
  cp -r "$dir/seed/." "$dir/ws/"
  mkdir -p "$out"
  deploy "$bin" --dry-run >"$out/dry-run.out" 2>"$out/dry-run.err"
  deploy "$bin" --gitignore >"$out/cold.out" 2>"$out/cold.err"
  cp -a "$dir/ws" "$out/cold"
  deploy "$bin" >"$out/warm.out" 2>"$out/warm.err"
  cp -a "$dir/ws" "$out/warm"
  echo "edited by hand" >"$dir/ws/.alpha/commands/review-00000.md"
  rm "$dir/ws/.delta/mcp.json"
  deploy "$bin" >"$out/edited.out" 2>"$out/edited.err"
  cp -a "$dir/ws" "$out/edited"
}

steps "$old" "$work/old"
steps "$new" "$work/new"
if diff -r --no-dereference "$work/old" "$work/new"; then
  echo "same files and output ($commands commands)"
else
  echo "the builds differ" >&2
  exit 1
fi
