#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the program's icon, drawn by hand in resources/icons/hicolor/scalable/apps,
# into the PNG sizes desktops look for (rsvg-convert from Debian's librsvg2-bin,
# installed by scripts/setup.sh). Run it after changing the drawing and commit the
# files it writes.
set -euo pipefail
cd "$(dirname "$0")/.."

id="example.kav_radudireri.KAV_Radudireri"
icons="resources/icons/hicolor"

for size in 16 24 32 48 64 128 256; do
    mkdir -p "$icons/${size}x${size}/apps"
    rsvg-convert --width "$size" --height "$size" "$icons/scalable/apps/$id.svg" \
        --output "$icons/${size}x${size}/apps/$id.png"
done
