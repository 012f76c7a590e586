#!/usr/bin/env bash
# Parses a generated 1 MB TOML text with tomledit and with toml++ and prints MB/s for both.
set -euo pipefail
build=${1:?usage: run.sh <build-dir>}
"$build/bench/toml/toml_bench" --benchmark_min_time=0.5
