#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command while a JACK server with a dummy backend is running: a real audio
# server that needs no sound card. The server is stopped afterwards.
#
# JACK keeps a machine-wide table of at most eight server names, and a server that is
# killed outright leaves its row behind for good. So the names come from a small pool
# (a row is reclaimed when its name is used again) and, should the table still be full
# of dead servers while none runs, it is cleared.
set -uo pipefail

rate="${KAV_JACK_RATE:-48000}"
export JACK_NO_AUDIO_RESERVATION=1
jack_pid=""
jack_log=$(mktemp)
trap 'if [ -n "$jack_pid" ]; then kill $jack_pid 2>/dev/null; wait $jack_pid 2>/dev/null; fi; rm -f "$jack_log"' EXIT

# start_server NAME: 0 once the server answers, 1 if it could not start.
start_server()
{
    jackd --no-realtime -n "$1" -d dummy -r "$rate" -p 512 >"$jack_log" 2>&1 &
    jack_pid=$!
    for _ in $(seq 1 200); do
        jack_lsp -s "$1" >/dev/null 2>&1 && return 0
        kill -0 "$jack_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$jack_pid" 2>/dev/null; wait "$jack_pid" 2>/dev/null
    jack_pid=""
    return 1
}

started=""
for attempt in 1 2; do
    for n in 1 2 3 4 5; do
        name="kav_test_$n"
        jack_lsp -s "$name" >/dev/null 2>&1 && continue      # someone else's, running
        start_server "$name" && { started="$name"; break 2; }
    done
    # Only dead servers can fill the table when no jackd runs at all.
    if grep -q "Too many servers" "$jack_log" && ! pgrep -x jackd >/dev/null; then
        rm -f /dev/shm/jack-shm-registry
    else
        break
    fi
done

if [ -z "$started" ]; then
    echo "with-jack.sh: could not start a dummy JACK server:" >&2
    cat "$jack_log" >&2
    exit 1
fi

export JACK_DEFAULT_SERVER="$started"
"$@"
