#!/usr/bin/env bash
# Deploys a generated workspace (commands, template-mode skills, MCP servers, an instruction
# and an ignore file for eight providers with local templates) with the release binary and
# prints each figure as a ratio against a peer measured in the same run:
#   cold deploy          vs  cp -r of an already rendered copy of the same target tree, then sync
#   warm deploy          vs  sha256sum over the same deployed files (wall clock and CPU time)
#   changed deploy       vs  the same files written to temporaries beside an existing copy, one
#                            syncfs, and renamed over it (bench/deploy/replace_files)
#   cold deploy, all cores  vs  the same on one core (taskset -c 0)
#   time per unit at 250, 1,000 and 4,000 commands
#   peak resident memory vs  size of the rendered output
# Before a timing counts, both sides must have produced the same files.
# Environment: BENCH_RUNS (runs per timing, default 10), BENCH_SIZES (default "250 1000 4000").
set -euo pipefail
build=${1:?usage: run.sh <build-dir>}
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$build" && pwd)/src/fennowick
replace=$(cd "$build" && pwd)/bench/deploy/replace_files
[ -x "$bin" ] || { echo "no binary at $bin" >&2; exit 1; }
[ -x "$replace" ] || { echo "no replace_files at $replace (configure with -DFENNOWICK_BENCH=ON)" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine not found (make bench installs it)" >&2; exit 1; }
runs=${BENCH_RUNS:-10}
read -r -a sizes <<<"${BENCH_SIZES:-250 1000 4000}"
main_size=1000

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results="$work/results"
mkdir -p "$results"

# Every deploy runs offline and non-interactive, with a template cache of its own.
deploy_cmd() {
  printf 'cd %q && XDG_CONFIG_HOME=%q FENNOWICK_CI=1 %s %q deploy --offline' \
    "$1/ws" "$1/user-config" "${2:-}" "$bin"
}

# The workspace as before its first deploy: no target files, no cache, the user's own files.
reset_cmd() {
  printf 'find %q -mindepth 1 -maxdepth 1 ! -name .fennowick -exec rm -rf {} + && rm -f %q && cp -r %q/. %q/' \
    "$1/ws" "$1/ws/.fennowick/cache.toml" "$1/seed" "$1/ws"
}

hyperfine_run() {
  hyperfine --style basic --warmup 1 --runs "$1" --export-json "$2" "${@:3}" >/dev/null
}

# Generates one workspace, deploys it once and keeps a copy of the target tree.
prepare_size() {
  local n=$1 dir="$work/n$1"
  python3 "$here/generate.py" "$dir" --commands "$n"
  bash -c "$(reset_cmd "$dir")"
  bash -c "$(deploy_cmd "$dir")" >"$dir/summary.txt"
  mkdir -p "$dir/rendered"
  find "$dir/ws" -mindepth 1 -maxdepth 1 ! -name .fennowick -exec cp -r {} "$dir/rendered/" \;
}

same_tree() {
  diff -r --exclude=.fennowick "$1" "$2" >/dev/null ||
    { echo "different files in $1 and $2" >&2; exit 1; }
}

echo "nproc $(nproc); load $(cut -d' ' -f1-3 /proc/loadavg); $runs runs per timing"
for n in "${sizes[@]}"; do prepare_size "$n"; done
main="$work/n$main_size"
[ -d "$main" ] || prepare_size "$main_size"

# Cold deploy against cp -r of the rendered tree; the deploy brings its new files to the disk
# with one syncfs before it returns, so the copy is flushed too (`sync -f` is syncfs).
hyperfine_run "$runs" "$results/cold.json" \
  --command-name "cold deploy" --prepare "$(reset_cmd "$main")" "$(deploy_cmd "$main")" \
  --command-name "cp -r, sync" --prepare "rm -rf $main/copy" \
  "cp -r $main/rendered $main/copy && sync -f $main/copy"
same_tree "$main/rendered" "$main/ws"
same_tree "$main/rendered" "$main/copy"

# Warm deploy (every unit unchanged) against sha256sum over the deployed files.
bash -c "$(deploy_cmd "$main")" >"$main/warm.txt"
python3 "$here/figures.py" deployed-files "$main/ws/.fennowick/cache.toml" >"$main/files.list"
xargs -0 -a "$main/files.list" sha256sum >"$main/sums.txt"
python3 "$here/figures.py" check-warm "$main/warm.txt" "$main/summary.txt" \
  "$main/ws/.fennowick/cache.toml" "$main/sums.txt"
hyperfine_run "$runs" "$results/warm.json" \
  --command-name "warm deploy" "$(deploy_cmd "$main")" \
  --command-name "sha256sum" "xargs -0 -a $main/files.list sha256sum >/dev/null"
same_tree "$main/rendered" "$main/ws"

# A changed deploy: a variable every target uses alternates between two values, so nearly every
# unit replaces its file; against the same replacement done as the deploy does it, each file
# written to a temporary beside the old one, one syncfs, then the temporaries renamed over the
# old files (not `cp -r` over a copy, which truncates the old files in place and flushes
# nothing, and so measures how the disk frees their blocks). A file merged
# into an existing JSON file is formatted by the merge, so the reference tree is the one a
# changed deploy leaves, not the cold one.
flip_cmd="python3 $here/figures.py flip-variable $main/ws/.fennowick/config.toml"
original_value() { ! grep -q "$(python3 "$here/figures.py" changed-value)" "$main/ws/.fennowick/config.toml"; }
for _ in 1 2; do bash -c "$flip_cmd" && bash -c "$(deploy_cmd "$main")" >/dev/null; done
mkdir -p "$main/changed"
find "$main/ws" -mindepth 1 -maxdepth 1 ! -name .fennowick -exec cp -r {} "$main/changed/" \;
cp -r "$main/changed" "$main/changed-copy"
hyperfine_run "$runs" "$results/changed.json" \
  --command-name "changed deploy" --prepare "$flip_cmd" "$(deploy_cmd "$main")" \
  --command-name "replace_files" "$replace $main/changed $main/changed-copy"
# Back to the original value with one more changed deploy, whose counts the report shows.
if original_value; then bash -c "$flip_cmd" && bash -c "$(deploy_cmd "$main")" >/dev/null; fi
bash -c "$flip_cmd" && bash -c "$(deploy_cmd "$main")" >"$results/changed_summary.txt"
same_tree "$main/changed" "$main/ws"
same_tree "$main/changed" "$main/changed-copy"

# All cores against one.
hyperfine_run "$(((runs + 1) / 2))" "$results/cores.json" \
  --command-name "all cores" --prepare "$(reset_cmd "$main")" "$(deploy_cmd "$main")" \
  --command-name "one core" --prepare "$(reset_cmd "$main")" "$(deploy_cmd "$main" "taskset -c 0")"
same_tree "$main/rendered" "$main/ws"

# Cost per unit as the workspace grows, and peak memory.
for n in "${sizes[@]}"; do
  dir="$work/n$n"
  hyperfine_run "$(((runs + 1) / 2))" "$results/scale_$n.json" \
    --command-name "cold deploy $n" --prepare "$(reset_cmd "$dir")" "$(deploy_cmd "$dir")"
  same_tree "$dir/rendered" "$dir/ws"
  cp "$dir/summary.txt" "$results/summary_$n.txt"
  bash -c "$(reset_cmd "$dir")"
  /usr/bin/time -f %M -o "$results/rss_$n.txt" bash -c "$(deploy_cmd "$dir")" >/dev/null
  du -sb "$dir/rendered" | cut -f1 >"$results/size_$n.txt"
done

nproc >"$results/nproc.txt"
python3 "$here/figures.py" report "$results" "$main_size"
