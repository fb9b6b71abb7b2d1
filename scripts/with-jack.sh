#!/usr/bin/env bash
# Runs a command while a JACK server with a dummy backend is running: a real audio
# server that needs no sound card. The server is stopped afterwards.
set -uo pipefail

rate="${KAV_JACK_RATE:-48000}"
export JACK_NO_AUDIO_RESERVATION=1
export JACK_DEFAULT_SERVER="kav_test_$$"

jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r "$rate" -p 512 >/dev/null 2>&1 &
jack_pid=$!
trap 'kill $jack_pid 2>/dev/null; wait $jack_pid 2>/dev/null' EXIT

for _ in $(seq 1 50); do
    jack_lsp -s "$JACK_DEFAULT_SERVER" >/dev/null 2>&1 && break
    sleep 0.1
done

"$@"
