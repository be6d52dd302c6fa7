#!/usr/bin/env bash
# Builds the page-file fuzzer with clang (in build-fuzz) and runs it for TAVRO_FUZZ_SECONDS
# seconds (60 by default). Fails on any crash, sanitizer report, broken invariant, input that
# takes longer than 10 s, single allocation above 96 MB (inputs are at most 64 KiB) or a
# process above 2 GB. A failing input is left in build-fuzz/artifacts/; copy it into
# tests/regressions/ so that the ordinary tests keep running it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${TAVRO_FUZZ_SECONDS:-60}"
build=build-fuzz

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"

# The seeds are written afresh each run; the corpus the fuzzer grows is kept between runs.
rm -rf "$build/seeds" "$build/artifacts"
mkdir -p "$build/corpus" "$build/artifacts"
"$build/make_seeds" "$build/seeds"

# Each input is written to a scratch file and loaded from there; memory makes that quicker.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

log="$build/fuzz.log"
echo "Fuzzing the page-file reader for ${seconds} s (log: $log)"
status=0
"$build/fuzz_pagefile" \
    -max_len=65536 -timeout=10 -malloc_limit_mb=96 -rss_limit_mb=2048 \
    -max_total_time="$seconds" -dict=fuzz/pagefile.dict -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/" \
    "$build/corpus" "$build/seeds" tests/regressions >"$log" 2>&1 || status=$?

if [ "$status" -ne 0 ] || [ -n "$(ls -A "$build/artifacts")" ]; then
    tail -n 80 "$log"
    echo "The fuzzer failed (exit code $status). Failing inputs:" >&2
    ls -l "$build/artifacts" >&2
    echo "Copy each into tests/regressions/ once the fault is mended." >&2
    exit 1
fi
grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
echo "Fuzzing found no fault."
