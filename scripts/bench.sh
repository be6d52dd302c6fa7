#!/usr/bin/env bash
# Builds Tavro (optimised, with debug information) and runs the benchmark suite. Prints
# every figure with its target; exits 1 when a figure misses its target. Arguments go to
# the benchmark program, e.g. --benchmark_filter=Load to run only the load timings.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target tavro-bench tavro-export
exec build/bench/tavro-bench "$@"
