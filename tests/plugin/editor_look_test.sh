#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The plug-in's editor looks like the program's panel: the stand-alone program (from a
# fresh copy of the staged tree) and then the LV2 editor in Debian's jalv.gtk3, a GTK
# host, each shown on the same private display beside a dummy JACK server and grabbed
# with ImageMagick. The 1200 x 700 panel of each must be the same picture: at most
# KAV_LOOK_TOLERANCE pixels (default 840, 0.1 % of them) may differ by more than a shade
# (antialiased edges). The pictures and their difference stay in the artifacts folder.
# Run inside with-display.sh and with-jack.sh.
#
# Usage: editor_look_test.sh <staged tree> <program> <close_window> <folder holding KAV_Radudireri.lv2>
# Environment: KAV_ARTIFACTS.
set -uo pipefail

stage="$1"; program="$2"; close_window="$3"; lv2_dir="$4"
uri="http://kav-radudireri.example/plugins/KAV_Radudireri"
artifacts="$KAV_ARTIFACTS"
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png
work=$(mktemp -d)
pid=""
trap 'if [ -n "$pid" ]; then kill $pid 2>/dev/null; wait $pid 2>/dev/null; fi; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Both start from the default sound and untouched presets.
export XDG_DATA_HOME="$work/data"
mkdir -p "$work/tree/resourcesFolder" "$work/tree/KAV_Radudireri/Builds/Linux/build"
cp "$stage/resourcesFolder/zeroPreset.xml" "$work/tree/resourcesFolder/"
cp -r "$stage/KAV_Radudireri/Builds/Linux/images" "$work/tree/KAV_Radudireri/Builds/Linux/"
cp "$program" "$work/tree/KAV_Radudireri/Builds/Linux/build/"

# The deepest window of 1200 x 700 pixels on the screen, as "+x+y" from its top left.
panel_origin()
{
    xwininfo -root -tree | awk '/ 1200x700\+/ { origin = $NF } END { print origin }'
}

# The program's window holds its menu bar (24 pixels) above the panel.
"$work/tree/KAV_Radudireri/Builds/Linux/build/$(basename "$program")" > "$artifacts/program.log" 2>&1 &
pid=$!
window=""
for _ in $(seq 1 150); do
    window=$(xdotool search --onlyvisible --pid "$pid" --name '^KAV_Radudireri$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "the program showed no window"
xdotool mousemove 0 0   # no control under the pointer, lit as hovered
sleep 2
import -window "$window" "$work/program-window.png" || fail "could not grab the program's window"
"$close_window" "$window"
wait "$pid"; pid=""
convert "$work/program-window.png" -crop 1200x700+0+24 +repage "$artifacts/program.png"

LV2_PATH="$lv2_dir" jalv.gtk3 -n "kav_look_$$" "$uri" > "$artifacts/jalv.log" 2>&1 &
pid=$!
origin=""
for _ in $(seq 1 150); do
    origin=$(panel_origin)
    [ -n "$origin" ] && break
    kill -0 "$pid" 2>/dev/null || fail "jalv.gtk3 exited: $(cat "$artifacts/jalv.log")"
    sleep 0.1
done
[ -n "$origin" ] || fail "jalv.gtk3 showed no editor of 1200 x 700"
xdotool mousemove 0 0
sleep 2
# Read again: the window manager may still have been placing the window when it was
# first seen.
origin=$(panel_origin)
[ -n "$origin" ] || fail "jalv.gtk3's editor of 1200 x 700 went away"
import -window root "$work/screen.png" || fail "could not grab the screen"
convert "$work/screen.png" -crop "1200x700$origin" +repage "$artifacts/editor.png"

differing=$(compare -metric AE -fuzz 3% "$artifacts/program.png" "$artifacts/editor.png" "$artifacts/difference.png" 2>&1 >/dev/null)
limit="${KAV_LOOK_TOLERANCE:-840}"
echo "pixels differing between the program's panel and the editor in jalv.gtk3: $differing (at most $limit)"
[ "${differing%%.*}" -le "$limit" ] 2>/dev/null || fail "the editor does not look like the panel: $differing pixels differ (see $artifacts)"
echo "editor look: ok"
