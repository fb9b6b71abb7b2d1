#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian package the build, the app and the tests need.
# Does nothing when all of them are present already.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config ccache
    juce-modules-source libstk-dev libgtest-dev libbenchmark-dev
    libjack-jackd2-dev libexpat1-dev librtmidi-dev
    clang-14 libclang-rt-14-dev
    fonts-dejavu-core xvfb xauth xdotool twm xfonts-base x11-utils x11-xserver-utils imagemagick jackd2 valgrind
    lv2-dev lilv-utils jalv ardour python3
    lintian desktop-file-utils appstream librsvg2-bin dpkg-dev fakeroot file man-db
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
