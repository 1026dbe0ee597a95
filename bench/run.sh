#!/usr/bin/env bash
# Builds the release benchmarks and prints every ratio with its goal.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench
echo "== microbenchmarks"
build-bench/bench/micro_bench --benchmark_min_time=0.5
echo
echo "== whole-program ratios"
build-bench/bench/ratios build-bench/bench/startup_baseline
