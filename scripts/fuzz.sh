#!/usr/bin/env bash
# Builds the page-file and clipboard fuzzers with clang (in build-fuzz) and runs them for
# TAVRO_FUZZ_SECONDS seconds in all (60 by default). Fails on any crash, sanitizer report,
# broken invariant, input that takes longer than 10 s, single allocation above 96 MB (inputs
# are at most 64 KiB) or a process above 2 GB. A failing input is left in
# build-fuzz/run-NAME/artifacts/; copy a page file's into tests/regressions/ so that the
# ordinary tests keep running it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${TAVRO_FUZZ_SECONDS:-60}"
build=build-fuzz

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"

# Each input is written to a scratch file and loaded from there; memory makes that quicker.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

# Runs one fuzzer for the given seconds on its own seeds and corpus, with the given
# dictionary (or none) and further input folders; fails on any fault. New inputs go into the
# corpus, the first folder named: libFuzzer writes into that one.
run_fuzzer() {
    local name=$1 seeder=$2 fuzz_seconds=$3 dictionary=$4
    shift 4
    local dir="$build/run-$name"
    # The seeds are written afresh each run; the corpus the fuzzer grows is kept between runs.
    rm -rf "$dir/seeds" "$dir/artifacts"
    mkdir -p "$dir/corpus" "$dir/artifacts"
    "$build/$seeder" "$dir/seeds"

    local log="$dir/fuzz.log"
    echo "Fuzzing with $name for ${fuzz_seconds} s (log: $log)"
    local status=0
    "$build/$name" \
        -max_len=65536 -timeout=10 -malloc_limit_mb=96 -rss_limit_mb=2048 \
        -max_total_time="$fuzz_seconds" -print_final_stats=1 \
        ${dictionary:+-dict="$dictionary"} -artifact_prefix="$dir/artifacts/" \
        "$dir/corpus" "$dir/seeds" "$@" >"$log" 2>&1 || status=$?

    if [ "$status" -ne 0 ] || [ -n "$(ls -A "$dir/artifacts")" ]; then
        tail -n 80 "$log"
        echo "$name failed (exit code $status). Failing inputs:" >&2
        ls -l "$dir/artifacts" >&2
        echo "Copy each into tests/regressions/ once the fault is mended." >&2
        exit 1
    fi
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
}

# Page files get two thirds of the time, the clipboard's characters the rest.
run_fuzzer fuzz_pagefile make_seeds $((seconds * 2 / 3)) fuzz/pagefile.dict tests/regressions
run_fuzzer fuzz_clipboard make_clipboard_seeds $((seconds - seconds * 2 / 3)) ""
echo "Fuzzing found no fault."
