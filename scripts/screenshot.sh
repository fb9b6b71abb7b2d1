#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the picture of the panel shown in the README: builds the program, starts it
# from a fresh copy of the staged tree on a private virtual display, grabs its window
# with ImageMagick's import and closes it. Run it again whenever the panel changes.
#   scripts/screenshot.sh [output.png]      (default docs/panel.png)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
out="$(realpath -m "${1:-docs/panel.png}")"

if [ "${KAV_SCREENSHOT_ON_DISPLAY:-0}" != "1" ]; then
    bash scripts/setup.sh
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
    cmake --build build --target KAV_Radudireri close_window
    KAV_SCREENSHOT_ON_DISPLAY=1 KAV_FORCE_XVFB=1 exec scripts/with-display.sh "$0" "$out"
fi

stage="$root/build/stage"
copy="$(mktemp -d)"
pid=""
trap 'rm -rf "$copy"; [ -n "$pid" ] && kill "$pid" 2>/dev/null' EXIT

# A fresh tree, so the picture never depends on presets left from earlier runs.
mkdir -p "$copy/resourcesFolder" "$copy/KAV_Radudireri/Builds/Linux/build"
cp "$stage/resourcesFolder/zeroPreset.xml" "$copy/resourcesFolder/"
cp -r "$stage/KAV_Radudireri/Builds/Linux/images" "$copy/KAV_Radudireri/Builds/Linux/"
cp "$stage/KAV_Radudireri/Builds/Linux/build/KAV_Radudireri" "$copy/KAV_Radudireri/Builds/Linux/build/"

"$copy/KAV_Radudireri/Builds/Linux/build/KAV_Radudireri" >/dev/null 2>&1 &
pid=$!

window=""
for _ in $(seq 1 150); do
    window=$(xdotool search --onlyvisible --pid "$pid" --name '^KAV_Radudireri$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "the program showed no window" >&2; exit 1; }

sleep 2 # let the knobs' first values arrive and the window paint
mkdir -p "$(dirname "$out")"
import -window "$window" -define png:exclude-chunks=date,time "$out"
"$root/build/tests/close_window" "$window"
wait "$pid" || true
pid=""
echo "wrote $out"
