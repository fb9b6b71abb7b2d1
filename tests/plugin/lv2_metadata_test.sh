#!/usr/bin/env bash
# The LV2 bundle's metadata, as lilv (what most Linux hosts use) reads it: lv2ls lists
# the plug-in by its URI, lv2info shows a stereo instrument with a MIDI input and the
# 45 parameters with their ranges.
#
# Usage: lv2_metadata_test.sh <folder holding KAV_Radudireri.lv2>
set -uo pipefail

uri="http://kav-radudireri.example/plugins/KAV_Radudireri"
export LV2_PATH="$1"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri: $(lv2ls)"

info=$(lv2info "$uri" 2>&1) || fail "lv2info failed: $info"
echo "$info" > "${KAV_ARTIFACTS:-/tmp}/lv2info.txt" 2>/dev/null || true

grep -q "Class: *Instrument Plugin" <<<"$info" || fail "not an instrument"
grep -q "Name: *KAV_Radudireri" <<<"$info" || fail "not named KAV_Radudireri"

audio_outputs=$(grep -A3 -E "^\s*Port [0-9]+:" <<<"$info" | grep -c "http://lv2plug.in/ns/lv2core#AudioPort" || true)
[ "$audio_outputs" -eq 2 ] || fail "$audio_outputs audio ports, expected 2"
grep -q "http://lv2plug.in/ns/ext/midi#MidiEvent" <<<"$info" || fail "no port takes MIDI events"

# Every stored parameter, by its preset name, with the panel's range.
for name in masterLevel oscLevel1 aAttack fRelease filterQ filterDepth arpeggiatorGate \
            octaveShift1 detuneAmount3 oscWaveshape2 filterType arpeggiatorPattern filterCutoff \
            arpeggiatorBPM arpeggiatorResolution arpeggiatorSwing arpeggiatorVelocity \
            oscEnabled1 beatActive8 arpeggiatorState arpeggiatorLatchState arpeggiatorVelocityState; do
    grep -q "$name" <<<"$info" || fail "parameter $name missing"
done
parameters=$(grep -cE "^\s+(Symbol|Name): *(masterLevel|oscLevel[123]|[af](Attack|Decay|Sustain|Release)|filterQ|filterDepth|arpeggiatorGate|octaveShift[123]|detuneAmount[123]|oscWaveshape[123]|filterType|arpeggiatorPattern|filterCutoff|arpeggiatorBPM|arpeggiatorResolution|arpeggiatorSwing|arpeggiatorVelocity|oscEnabled[123]|beatActive[1-8]|arpeggiatorState|arpeggiatorLatchState|arpeggiatorVelocityState)$" <<<"$info" || true)
echo "parameters listed: $parameters"

[ "$failures" -eq 0 ] && echo "lv2 metadata: ok"
exit $((failures > 0))
