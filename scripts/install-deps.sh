#!/usr/bin/env bash
# Installs the Debian packages that building and testing Tavro needs, and only those that
# are missing. Runs apt-get directly as root, through sudo otherwise.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-svg-dev qt6-qpa-plugins libgl-dev
    fonts-dejavu-core
    clang libclang-rt-14-dev
    libbenchmark-dev
    zlib1g-dev libpng-dev
    xvfb xdotool openbox x11-utils
    desktop-file-utils
    qpdf poppler-utils
    hershey-fonts-data
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
