#!/usr/bin/env bash
# Parses a generated 1 MB JSON5 text and a 1 MB JSON text with json5, and the JSON text with
# nlohmann::json, and prints MB/s for each.
set -euo pipefail
build=${1:?usage: run.sh <build-dir>}
"$build/bench/json5/json5_bench" --benchmark_min_time=0.5
