#!/usr/bin/env bash
# Starts the real program twice on the current (virtual) display, checks that each
# copy shows its own window, closes each through its close button's request and
# expects clean exits with no leak report.
set -uo pipefail

app="$1"
close_window="$2"
logs=("$(mktemp)" "$(mktemp)")
pids=()
windows=()
trap 'rm -f "${logs[@]}"; kill "${pids[@]}" 2>/dev/null' EXIT

fail() { echo "FAIL: $*"; cat "${logs[@]}"; exit 1; }

windows_of() { xdotool search --onlyvisible --pid "$1" --name '^KAV_Radudireri$' 2>/dev/null | head -n 1; }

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

for i in 0 1; do
    window=$(wait_for_window "${pids[$i]}")
    [ -n "$window" ] || fail "copy $i showed no window titled KAV_Radudireri"
    xdotool getwindowgeometry "$window"
    windows+=("$window")
    "$close_window" "$window" || fail "could not send the close request to copy $i"
done

for i in 0 1; do
    for tick in $(seq 1 100); do
        kill -0 "${pids[$i]}" 2>/dev/null || break
        # A close request sent the instant the window appears is now and then not acted
        # on (a second one always is): ask again every two seconds.
        [ $((tick % 20)) -eq 0 ] && "$close_window" "${windows[$i]}" 2>/dev/null
        sleep 0.1
    done
    kill -0 "${pids[$i]}" 2>/dev/null && fail "copy $i still running 10 s after its window was closed"
    wait "${pids[$i]}"; rc=$?
    [ "$rc" -eq 0 ] || fail "copy $i exited with status $rc"
    grep -qi "leaked" "${logs[$i]}" && fail "copy $i reported leaks"
done

echo "PASS: two copies each showed a window, closed on request, exit 0, no leak report"
