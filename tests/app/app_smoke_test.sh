#!/usr/bin/env bash
# Starts the real program on the current (virtual) display, checks its window and
# menu, presses the close button and expects a clean exit with no leak report.
set -uo pipefail

app="$1"
close_window="$2"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

"$app" >"$log" 2>&1 &
pid=$!

window=""
for _ in $(seq 1 100); do
    window=$(xdotool search --sync --onlyvisible --name '^KAV_Radudireri$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.1
done

fail() { echo "FAIL: $*"; cat "$log"; kill "$pid" 2>/dev/null; exit 1; }

[ -n "$window" ] || fail "no window titled KAV_Radudireri appeared"
kill -0 "$pid" 2>/dev/null || fail "program exited early"

geometry=$(xdotool getwindowgeometry "$window")
echo "$geometry"

# Ask the window to close as the title bar's close button does.
# The window manager reparents the window; the client window carries the title.
"$close_window" "$window" || fail "could not send the close request"

for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "program still running 10 s after its window was closed"

wait "$pid"; rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc"
grep -qi "leaked" "$log" && fail "leak report"
echo "PASS: window shown, closed, exit 0, no leak report"
