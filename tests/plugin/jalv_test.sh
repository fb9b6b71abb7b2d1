#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The LV2 plug-in in a real host: Debian's jalv loads it beside a (dummy) JACK server, a
# note goes into its MIDI port from a JACK MIDI sender, and jack_rec records its
# outputs; the recording must hold the note at its pitch. Run inside with-jack.sh.
#
# Usage: jalv_test.sh <folder holding KAV_Radudireri.lv2>
# Environment: KAV_WAV_NOTES, KAV_SEND_JACK_MIDI, KAV_ARTIFACTS.
set -uo pipefail

uri="http://kav-radudireri.example/plugins/KAV_Radudireri"
export LV2_PATH="$1"
client="kav_jalv_$$"
mkdir -p "$KAV_ARTIFACTS"
recording="$KAV_ARTIFACTS/jalv.wav"
rm -f "$recording"
jalv_pid=""
rec_pid=""
trap 'if [ -n "$jalv_pid" ]; then kill $jalv_pid 2>/dev/null; wait $jalv_pid 2>/dev/null; fi' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

jalv -i -x -n "$client" "$uri" > "$KAV_ARTIFACTS/jalv.log" 2>&1 &
jalv_pid=$!

ports=""
for _ in $(seq 1 100); do
    ports=$(jack_lsp 2>/dev/null | grep "^$client:" || true)
    [ "$(grep -c . <<<"$ports")" -ge 3 ] && break
    kill -0 "$jalv_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$jalv_pid" 2>/dev/null || fail "jalv exited: $(cat "$KAV_ARTIFACTS/jalv.log")"

# Its JACK ports by type: the event input takes raw MIDI, the two outputs audio.
types=$(jack_lsp -t 2>/dev/null | awk -v c="$client:" 'index($0, c) == 1 { port = $1; next } port != "" { print port, $0; port = "" }')
echo "$types" > "$KAV_ARTIFACTS/jalv.ports"
midi_in=$(awk '/midi/ { print $1 }' <<<"$types" | head -1)
outs=$(awk '/audio/ { print $1 }' <<<"$types")
[ -n "$midi_in" ] || fail "no MIDI input port among: $types"
[ "$(grep -c . <<<"$outs")" -eq 2 ] || fail "expected two audio outputs among: $types"

jack_rec -f "$recording" -d 3 $outs > "$KAV_ARTIFACTS/jack_rec.log" 2>&1 &
rec_pid=$!
sleep 0.3
"$KAV_SEND_JACK_MIDI" "$midi_in" 57 800 || fail "could not send the note to $midi_in"
wait $rec_pid

notes=$("$KAV_WAV_NOTES" "$recording") || fail "could not read the recording"
echo "$notes" > "$KAV_ARTIFACTS/jalv.notes"
echo "notes heard: $notes"
[ "$(grep -c . <<<"$notes")" -eq 1 ] || fail "expected one note, heard: $notes"
pitch=$(awk '{ print $3 }' <<<"$notes")
awk -v p="$pitch" 'BEGIN { exit !(p > 218 && p < 222) }' || fail "the note sounded at $pitch Hz, not 220"
echo "jalv: ok"
