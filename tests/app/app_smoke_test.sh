#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program twice on the current (virtual) display, checks that each
# copy shows its own window, ends the first through its close button's request and
# the second through File > Quit, and expects clean exits with no leak report.
set -uo pipefail

app="$1"
close_window="$2"
logs=("$(mktemp)" "$(mktemp)")
pids=()
windows=()
trap 'rm -f "${logs[@]}"; kill "${pids[@]}" 2>/dev/null' EXIT

fail() { echo "FAIL: $*"; cat "${logs[@]}"; exit 1; }

# The copy's own window: --all, or xdotool takes either condition.
windows_of() { xdotool search --all --onlyvisible --pid "$1" --name '^KAV_Radudireri$' 2>/dev/null | head -n 1; }

wait_for_window()
{
    local w=""
    for _ in $(seq 1 150); do
        w=$(windows_of "$1") && [ -n "$w" ] && break
        sleep 0.1
    done
    echo "$w"
}

for i in 0 1; do
    "$app" >"${logs[$i]}" 2>&1 &
    pids+=($!)
done

# True once the process has ended, waiting at most the given tenths of a second.
ended_within() { for _ in $(seq 1 "$2"); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done; ! kill -0 "$1" 2>/dev/null; }

for i in 0 1; do
    window=$(wait_for_window "${pids[$i]}")
    [ -n "$window" ] || fail "copy $i showed no window titled KAV_Radudireri"
    xdotool getwindowgeometry "$window"
done

# File > Quit, chosen with the mouse: the menu's last item, below a separator.
quit_from_menu()
{
    xdotool windowfocus --sync "$1"
    xdotool mousemove --window "$1" 25 12 click 1
    sleep 0.5
    xdotool mousemove --window "$1" 50 90 click 1
}

ways_to_end=(close_request quit_from_menu)
close_request() { "$close_window" "$1" >/dev/null 2>&1; }

# A request that arrives while a busy machine is still mapping the window can be lost,
# so an unanswered request is made again, for at most 30 s in all.
for i in 0 1; do
    for _ in 1 2 3; do
        window=$(windows_of "${pids[$i]}")
        [ -n "$window" ] && "${ways_to_end[$i]}" "$window"
        ended_within "${pids[$i]}" 100 && break
    done
    kill -0 "${pids[$i]}" 2>/dev/null && fail "copy $i still running 30 s after ${ways_to_end[$i]}"
    wait "${pids[$i]}"; rc=$?
    [ "$rc" -eq 0 ] || fail "copy $i exited with status $rc"
    grep -qi "leaked" "${logs[$i]}" && fail "copy $i reported leaks"
done

echo "PASS: two copies each showed a window, ended by a close request and by File > Quit, exit 0, no leak report"
