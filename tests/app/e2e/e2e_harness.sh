# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers for the end-to-end tests: the program started from a copy of its staged
# tree, looked at and played with xdotool, heard through jack_rec. Sourced by the
# suite; every process started here is stopped by stop_everything.

work=""                # the temporary folder with the copy of the staged tree
app_pid=""
app_log=""
window=""
helper_pids=()         # recorders, other windows: stopped at the end whatever happens
failures=0

log() { echo "[$(date +%T.%N | cut -c1-12)] $*"; }

fail_case() { log "FAIL: $*"; failures=$((failures + 1)); return 1; }

source "$(dirname "${BASH_SOURCE[0]}")/../wait_until.sh"

copy_stage()
{
    work=$(mktemp -d "${TMPDIR:-/tmp}/kav_e2e.XXXXXX")
    cp -r "$KAV_STAGE" "$work/stage"
    rm -f "$work"/stage/resourcesFolder/preset*.xml
    mkdir -p "$KAV_ARTIFACTS"
}

app_window() { xdotool search --all --onlyvisible --pid "$app_pid" --name '^KAV_Radudireri$' 2>/dev/null | head -n 1; }
has_app_window() { [ -n "$(app_window)" ]; }

# The id of the visible window with exactly this title, if there is one.
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
has_window_named() { [ -n "$(window_named "$1")" ]; }
has_no_window_named() { [ -z "$(window_named "$1")" ]; }

# start_app [--silent]: starts the program and waits for its window and, unless it is
# expected to start without sound, for its JACK output ports.
start_app()
{
    app_log="$work/app.log"
    "$work/stage/KAV_Radudireri/Builds/Linux/build/KAV_Radudireri" >"$app_log" 2>&1 &
    app_pid=$!
    wait_until 20 has_app_window || { log "no window titled KAV_Radudireri"; return 1; }
    window=$(app_window)
    wait_until 10 window_has_settled || { log "the window keeps moving"; return 1; }
    [ "${1:-}" = "--silent" ] && return 0
    wait_until 10 jack_port_exists "KAV_Radudireri:out_1" || { log "no JACK output ports"; return 1; }
}

# Where a window's top left corner is on the screen, as "X Y".
window_position()
{
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }'
}

# A second dummy JACK server, for a program started before any server ran. Its name is
# one of a small pool of its own (JACK keeps a machine-wide table of at most eight
# names), held by a lock while this suite uses it, since the program is given the name
# before the server exists. The lock lies beside JACK's table in /dev/shm, not in
# $TMPDIR: suites with temporary folders of their own share that one table. Sets
# late_jack_name; the server starts with start_late_jack_server and stops with the suite.
late_jack_name=""
late_jack_pid=""

reserve_late_jack_name()
{
    local n
    for n in 1 2; do
        exec {late_jack_lock}>"/dev/shm/kav_late_jack_$n.lock"
        if flock -n "$late_jack_lock" && ! jack_lsp -s "kav_late_$n" >/dev/null 2>&1; then
            late_jack_name="kav_late_$n"
            return 0
        fi
        exec {late_jack_lock}>&-
    done
    return 1
}

start_late_jack_server()
{
    jackd --no-realtime -n "$late_jack_name" -d dummy -r 48000 -p 512 >"$work/late_jackd.log" 2>&1 &
    late_jack_pid=$!
    wait_until 20 jack_lsp -s "$late_jack_name" || { cat "$work/late_jackd.log"; return 1; }
}

# The window manager frames and places a new window a moment after it appears; clicks
# aimed before then miss.
window_has_settled()
{
    local before after
    before=$(xwininfo -id "$window" | grep Absolute)
    sleep 0.5
    after=$(xwininfo -id "$window" | grep Absolute)
    [ "$before" = "$after" ]
}

# click_at WINDOW X Y: a left click at a point inside the window, reached by moving there.
click_at()
{
    xdotool mousemove --window "$1" $(( $2 + 5 )) $(( $3 + 5 ))
    sleep 0.1
    xdotool mousemove --window "$1" "$2" "$3"
    sleep 0.1
    xdotool click 1
}

jack_port_exists() { jack_lsp | grep -qx "$1"; }

focus_app() { xdotool windowfocus --sync "$window" && sleep 0.2; }

screenshot() { import -window "$1" "$KAV_ARTIFACTS/$2.png"; }

# record SECONDS NAME: records both outputs in the background into $work/NAME.wav.
record()
{
    jack_rec -f "$work/$2.wav" -d "$1" KAV_Radudireri:out_1 KAV_Radudireri:out_2 >/dev/null 2>&1 &
    recorder=$!
    helper_pids+=("$recorder")
    wait_until 3 jack_connected KAV_Radudireri:out_1
}

jack_connected() { jack_lsp -c "$1" | grep -q '^   '; }

# finish_recording NAME: waits for the recorder (bounded), keeps the file, lists its notes.
finish_recording()
{
    local deadline=$((SECONDS + 10))
    while kill -0 "$recorder" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
    kill "$recorder" 2>/dev/null
    cp "$work/$1.wav" "$KAV_ARTIFACTS/$1.wav" 2>/dev/null
    "$KAV_WAV_NOTES" "$work/$1.wav" | tee "$KAV_ARTIFACTS/$1.notes"
}

# expect_notes NAME "HZ HZ ...": the recording holds exactly these notes, in order,
# each within 1 % of its pitch and with a level that stays steady while held.
expect_notes()
{
    local name="$1" expected=($2) lines
    mapfile -t lines < "$KAV_ARTIFACTS/$name.notes"
    [ ${#lines[@]} -eq ${#expected[@]} ] || { fail_case "$name: heard ${#lines[@]} notes, expected ${#expected[@]}"; return 1; }

    local i
    for i in "${!expected[@]}"; do
        read -r start end hz steady <<<"${lines[$i]}"
        awk -v a="$hz" -v b="${expected[$i]}" 'BEGIN { exit !(a > b * 0.99 && a < b * 1.01) }' \
            || { fail_case "$name: note $((i + 1)) sounds at $hz Hz, expected ${expected[$i]}"; return 1; }
        awk -v s="$steady" 'BEGIN { exit !(s > 0.8) }' \
            || { fail_case "$name: note $((i + 1)) wavers (steadiness $steady): retriggered?"; return 1; }
    done
}

# The numbers of one note line: note_field NAME INDEX FIELD (1 start, 2 end, 3 Hz,
# 4 steadiness, 5 level, 6 brightness).
note_field() { sed -n "$(( $2 + 1 ))p" "$KAV_ARTIFACTS/$1.notes" | cut -d' ' -f"$3"; }

# is_true AWK_CONDITION NAME=VALUE...: evaluates a numeric condition with awk.
is_true() { local condition="$1"; shift; awk "${@/#/-v}" "BEGIN { exit !($condition) }" </dev/null; }

# drag_through WINDOW X Y DX DY [DX DY ...]: presses at (X, Y), moves through the
# offsets from there one after another, and lets go.
drag_through()
{
    local w="$1" x="$2" y="$3"; shift 3
    xdotool mousemove --window "$w" "$x" "$y"; sleep 0.1
    xdotool mousedown 1; sleep 0.1
    while [ $# -ge 2 ]; do
        xdotool mousemove --window "$w" $(( x + $1 )) $(( y + $2 )); sleep 0.1
        shift 2
    done
    xdotool mouseup 1
}

stop_everything()
{
    local pid
    for pid in "${helper_pids[@]}" $app_pid; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${helper_pids[@]}" $app_pid; do
        wait "$pid" 2>/dev/null
    done
    # After the program: the server goes cleanly, so that its name is free again.
    if [ -n "$late_jack_pid" ]; then
        kill "$late_jack_pid" 2>/dev/null
        wait "$late_jack_pid" 2>/dev/null
    fi
    [ -n "$work" ] && rm -rf "$work"
}
