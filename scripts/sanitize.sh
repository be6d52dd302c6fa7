#!/usr/bin/env bash
# Builds the whole project a second time with AddressSanitizer and UndefinedBehaviorSanitizer
# (in build-asan) and runs every test there. Any sanitizer report stops the test that made it,
# and so fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-asan
sanitize="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
# Debug keeps Qt's own assertions (bounds of QList::at and the like) switched on; -O1 keeps
# the instrumented tests fast.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="$sanitize -O1"
cmake --build "$build"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
ctest --test-dir "$build" --output-on-failure --timeout 600
