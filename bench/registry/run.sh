#!/usr/bin/env bash
# Times a first deploy (--no-cache) against a local registry that delays every answer, at 100 ms
# and 300 ms, as a ratio to the chain floor, and counts the requests of a warm run.
# BENCH_RUNS (default 5) sets the runs per delay.
set -euo pipefail
build=${1:?usage: run.sh <build-dir>}
"$build/bench/registry/registry_bench" "${BENCH_RUNS:-5}"
