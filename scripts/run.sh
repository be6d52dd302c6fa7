#!/usr/bin/env bash
# Builds Tavro and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target tavro

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Tavro is built (build/src/tavro), but no display is available to show its window:" >&2
    echo "DISPLAY and WAYLAND_DISPLAY are unset. Run this from a desktop session." >&2
    exit 1
fi
exec build/src/tavro "$@"
