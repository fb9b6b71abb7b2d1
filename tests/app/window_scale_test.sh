#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program at the desktop's scale, on private virtual displays: on a 3840 x 2160
# screen whose X resources set Xft.dpi to 96, 144 and 192 (and once with --scale over
# 192), the window's size in device pixels and a click on a preset button at its
# scaled place lighting that preset; on a 1280 x 720 screen the window opens whole,
# title bar and all, and a --scale out of range is refused. A screenshot per start
# stays in the artifacts folder.
#   window_scale_test.sh PROGRAM CLOSE_WINDOW ARTIFACTS
set -uo pipefail

app="$1"
close_window="$2"
artifacts="$3"
here="$(cd "$(dirname "$0")" && pwd)"
with_display="$here/../../scripts/with-display.sh"

if [ -z "${KAV_SCALE_TEST_SCREEN:-}" ]; then
    mkdir -p "$artifacts"
    rc=0
    KAV_SCALE_TEST_SCREEN=large KAV_SCREEN=3840x2160 "$with_display" "$0" "$@" || rc=1
    KAV_SCALE_TEST_SCREEN=small KAV_SCREEN=1280x720 "$with_display" "$0" "$@" || rc=1
    exit $rc
fi

# The panel's units: 1200 wide, 700 of content under a 24-high menu bar.
units_wide=1200
units_high=724
# Preset B1's button in window units, and a patch of its lamp.
preset_b1=(661 106)

pid=""
window=""
log="$(mktemp)"
failures=0
trap 'rm -f "$log"; [ -n "$pid" ] && kill "$pid" 2>/dev/null' EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); return 1; }

source "$(dirname "$0")/wait_until.sh"

app_window() { xdotool search --onlyvisible --pid "$pid" --name '^KAV_Radudireri$' 2>/dev/null | head -n 1; }
has_app_window() { [ -n "$(app_window)" ]; }

# The window manager frames and places a window a moment after it appears, and the
# program may then move it back onto the screen: wait until nothing moves.
frame_id() { xwininfo -tree -id "$window" | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p'; }
frame_of() { xwininfo -id "$(frame_id)"; }
has_settled()
{
    local before after
    before=$(frame_of | grep -E 'Absolute|Width|Height')
    sleep 0.5
    after=$(frame_of | grep -E 'Absolute|Width|Height')
    [ "$before" = "$after" ]
}

# start NAME [OPTIONS...]: the program, its window settled.
start()
{
    local name="$1"; shift
    "$app" "$@" >"$log" 2>&1 &
    pid=$!
    wait_until 20 has_app_window || { fail "$name: no window titled KAV_Radudireri"; cat "$log"; return 1; }
    window=$(app_window)
    sleep 0.5
    wait_until 10 has_settled || { fail "$name: the window keeps moving"; return 1; }
    sleep 1   # the first paint
}

stop()
{
    "$close_window" "$window" >/dev/null 2>&1
    wait_until 10 bash -c "! kill -0 $pid" || kill "$pid"
    wait "$pid"; local rc=$?
    pid=""
    [ "$rc" -eq 0 ] || fail "exit status $rc"
}

geometry() { xwininfo "$@" | awk -F: '/Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
                                          /Width/ { w = $2 } /Height/ { h = $2 } END { print x + 0, y + 0, w + 0, h + 0 }'; }

# Mean red of preset B1's lamp in a screenshot of the window, 0..1.
lamp_red()
{
    local scale="$1" shot="$2" x y size
    x=$(awk -v s="$scale" -v u="${preset_b1[0]}" 'BEGIN { printf "%d", (u - 6) * s }')
    y=$(awk -v s="$scale" -v u="${preset_b1[1]}" 'BEGIN { printf "%d", (u - 3) * s }')
    size=$(awk -v s="$scale" 'BEGIN { printf "%dx%d", 12 * s, 6 * s }')
    convert "$shot" -crop "$size+$x+$y" -format '%[fx:mean.r]' info:
}

# scaled_case NAME XFT_DPI SCALE [OPTIONS...]: with that Xft.dpi, the window is drawn
# at SCALE, and preset B1 clicked at its place at that scale lights.
scaled_case()
{
    local name="$1" dpi="$2" scale="$3"; shift 3
    echo "Xft.dpi: $dpi" | xrdb -nocpp -merge
    start "$name" "$@" || return

    local x y width height expected_width expected_height
    read -r x y width height <<<"$(geometry -id "$window")"
    expected_width=$(awk -v s="$scale" -v u=$units_wide 'BEGIN { printf "%d", u * s + 0.5 }')
    expected_height=$(awk -v s="$scale" -v u=$units_high 'BEGIN { printf "%d", u * s + 0.5 }')
    echo "$name: window ${width}x${height} at $x,$y"
    import -window "$window" "$artifacts/window-$name.png"
    [ "$width" -eq "$expected_width" ] && [ "$height" -eq "$expected_height" ] \
        || fail "$name: window is ${width}x${height}, expected ${expected_width}x${expected_height}"

    local before after click_x click_y
    before=$(lamp_red "$scale" "$artifacts/window-$name.png")
    click_x=$(awk -v s="$scale" -v u="${preset_b1[0]}" 'BEGIN { printf "%d", u * s }')
    click_y=$(awk -v s="$scale" -v u="${preset_b1[1]}" 'BEGIN { printf "%d", u * s }')
    # Reached by moving there, as a hand does, so the button sees the pointer come in.
    xdotool mousemove --window "$window" $((click_x + 5)) $((click_y + 5)); sleep 0.1
    xdotool mousemove --window "$window" "$click_x" "$click_y"; sleep 0.1
    xdotool click 1; sleep 0.5
    import -window "$window" "$artifacts/window-$name-b1.png"
    after=$(lamp_red "$scale" "$artifacts/window-$name-b1.png")
    awk -v a="$after" -v b="$before" 'BEGIN { exit !(a > b + 0.1) }' \
        || fail "$name: preset B1 did not light when clicked at $click_x,$click_y: red $before -> $after"
    stop
}

whole_on_small_screen_case()
{
    start small-screen || return
    local x y width height border screen_width screen_height
    read -r x y width height <<<"$(geometry -id "$(frame_id)")"
    # X draws a window's border outside its size.
    border=$(xwininfo -id "$(frame_id)" | awk -F: '/Border width/ { print $2 + 0 }')
    width=$((width + 2 * border)); height=$((height + 2 * border))
    read -r _ _ screen_width screen_height <<<"$(geometry -root)"
    echo "small-screen: frame ${width}x${height} at $x,$y on ${screen_width}x${screen_height}"
    import -window root "$artifacts/screen-1280x720.png"
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + width)) -le "$screen_width" ] && [ $((y + height)) -le "$screen_height" ] \
        || fail "small-screen: the framed window ${width}x${height} at $x,$y is not whole on the screen"
    stop
}

refused_scale_case()
{
    local rc
    "$app" --scale 7 >"$log" 2>&1
    rc=$?
    [ "$rc" -eq 2 ] && grep -q -- '--scale takes a number from 0.5 to 4' "$log" \
        || fail "--scale 7: exit status $rc, said: $(cat "$log")"
}

case "$KAV_SCALE_TEST_SCREEN" in
    large)
        scaled_case dpi96 96 1
        scaled_case dpi144 144 1.5
        scaled_case dpi192 192 2
        scaled_case dpi192-scale1.25 192 1.25 --scale 1.25
        ;;
    small)
        whole_on_small_screen_case
        refused_scale_case
        ;;
esac

[ $failures -eq 0 ] && echo "PASS ($KAV_SCALE_TEST_SCREEN screen)"
[ $failures -eq 0 ]
