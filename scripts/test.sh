#!/usr/bin/env bash
# Builds Tavro with its tests and runs the whole suite; exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
ctest --test-dir build --output-on-failure --timeout 600

# Hardening: the page-file fuzzer for TAVRO_FUZZ_SECONDS (60 by default), then the whole
# suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
bash scripts/fuzz.sh
bash scripts/sanitize.sh
