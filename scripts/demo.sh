#!/usr/bin/env bash
# Shows the most complete flow the program has: its help, and a zsh
# completion script written into a temporary directory.
set -euo pipefail
bin=${1:?usage: demo.sh path/to/fennowick}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "\$ fennowick --help"
"$bin" --help
echo
echo "\$ fennowick gen-completions --shell zsh --to $work"
"$bin" gen-completions --shell zsh --to "$work"
echo "wrote: $(cd "$work" && ls)"
echo "first lines of $work/_fennowick:"
head -n 5 "$work/_fennowick"
