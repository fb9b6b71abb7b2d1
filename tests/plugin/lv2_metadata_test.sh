#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The LV2 bundle's metadata as lilv, which most Linux hosts use, reads it: lv2ls lists
# the plug-in by its URI; lv2info shows it with two audio outputs and an event input
# taking MIDI, and (its Turtle description) as an instrument whose 45 parameters the
# host may set; the bundle gives each parameter the panel's range, marks whole numbers
# integer, gives choices their labelled values and times, frequency, tempo and pitch
# their units; the sixteen presets are offered as A1 to B8; no address of the
# maintainer is empty (lilv would read it as the file's own path).
#
# Usage: lv2_metadata_test.sh <folder holding KAV_Radudireri.lv2>
set -uo pipefail

uri="http://kav-radudireri.example/plugins/KAV_Radudireri"
export LV2_PATH="$1"
bundle="$1/KAV_Radudireri.lv2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri: $(lv2ls)"

lv2info "$uri" > "$work/info" 2>&1 || fail "lv2info failed: $(cat "$work/info")"
lv2info -p "$work/plugin.ttl" "$uri" > /dev/null 2>&1 || fail "lv2info -p failed"

grep -q "Name: *KAV_Radudireri$" "$work/info" || fail "not named KAV_Radudireri"
audio_outputs=$(awk '/^\tPort [0-9]+:/ { port = $2 } /AudioPort/ { audio[port] = 1 } /OutputPort/ { out[port] = 1 }
                     END { n = 0; for (p in audio) if (p in out) n++; print n }' "$work/info")
[ "$audio_outputs" = 2 ] || fail "$audio_outputs audio outputs, expected 2"
grep -q "atom#AtomPort" "$work/info" || fail "no event input port"
grep -q "lv2core#InstrumentPlugin\|lv2:InstrumentPlugin" "$work/plugin.ttl" || fail "not an instrument"
grep -q "midi#MidiEvent" "$work/plugin.ttl" || fail "no port takes MIDI events"

# The parameters a host may set: one per stored parameter, by its preset name.
writable=$(awk '/patch#writable/ { on = 1 } on { print } on && / [;.]$/ { on = 0 }' "$work/plugin.ttl" \
           | grep -o "KAV_Radudireri:[A-Za-z0-9]*>" | sed 's/KAV_Radudireri://; s/>//' | sort)
[ "$(grep -c . <<<"$writable")" -eq 45 ] || fail "$(grep -c . <<<"$writable") writable parameters, expected 45: $writable"
for name in masterLevel oscLevel{1,2,3} {a,f}{Attack,Decay,Sustain,Release} filterQ filterDepth \
            arpeggiatorGate octaveShift{1,2,3} detuneAmount{1,2,3} oscWaveshape{1,2,3} filterType \
            arpeggiatorPattern filterCutoff arpeggiatorBPM arpeggiatorResolution arpeggiatorSwing \
            arpeggiatorVelocity oscEnabled{1,2,3} beatActive{1..8} arpeggiatorState \
            arpeggiatorLatchState arpeggiatorVelocityState; do
    grep -qx "$name" <<<"$writable" || fail "parameter $name is not writable"
done

# range NAME MIN MAX: the parameter's bounds in the bundle's description.
range()
{
    local block
    block=$(awk -v p="plug:$1" '$1 == p { on = 1 } on { print } on && / \.$/ { exit }' "$bundle/dsp.ttl")
    grep -q "lv2:minimum $2 ;" <<<"$block" && grep -q "lv2:maximum $3 " <<<"$block" \
        || fail "$1 does not range from $2 to $3: $block"
}
range masterLevel 0 3
range filterCutoff 20 20000
range detuneAmount2 -120 120
range arpeggiatorSwing -100 100
range filterQ 0.3 20
grep -A8 "^plug:oscWaveshape1$" "$bundle/dsp.ttl" | grep -q "lv2:enumeration" || fail "oscWaveshape1 is no choice"
grep -A8 "^plug:oscEnabled1$" "$bundle/dsp.ttl" | grep -q "lv2:toggled" || fail "oscEnabled1 is no toggle"

# block NAME: the parameter's statement in the bundle's description.
block() { awk -v p="plug:$1" '$1 == p { on = 1 } on { print } on && / \.$/ { exit }' "$bundle/dsp.ttl"; }

for name in octaveShift{1,2,3} detuneAmount{1,2,3} oscWaveshape{1,2,3} filterType arpeggiatorPattern \
            filterCutoff arpeggiatorBPM arpeggiatorResolution arpeggiatorSwing arpeggiatorVelocity; do
    block "$name" | grep -q "lv2:portProperty.*lv2:integer" || fail "$name is not marked integer: $(block "$name")"
done
for name in masterLevel oscLevel1 aAttack filterQ filterDepth arpeggiatorGate; do
    block "$name" | grep -q "lv2:integer" && fail "$name, a fraction, is marked integer"
done
for name in oscEnabled1 beatActive8 arpeggiatorLatchState; do
    block "$name" | grep -q "lv2:portProperty lv2:toggled" || fail "$name is no toggle: $(block "$name")"
done

# choice NAME LABEL=VALUE...: an enumeration of exactly these labelled plain values.
choice()
{
    local name="$1" text points
    shift
    text=$(block "$name")
    grep -q "lv2:enumeration" <<<"$text" || fail "$name is no enumeration"
    points=$(grep -o 'rdfs:label "[^"]*" ; rdf:value [-0-9.]*' <<<"$text" | sed 's/rdfs:label "\([^"]*\)" ; rdf:value /\1=/' | tr '\n' ' ')
    [ "$points" = "$* " ] || fail "$name offers '$points', expected '$* '"
}
choice oscWaveshape2 sine=0 square=1 saw=2 noise=3
choice filterType low-pass=0 high-pass=1 band-pass=2
choice arpeggiatorPattern Ascending=1 Descending=2 Random=3

# unit NAME UNIT
unit() { block "$1" | grep -q "units:unit units:$2 " || block "$1" | grep -q "units:unit units:$2$" || fail "$1 is not in $2: $(block "$1")"; }
unit aAttack s
unit fRelease s
unit filterCutoff hz
unit arpeggiatorBPM bpm
unit detuneAmount3 cent
unit octaveShift1 oct
block masterLevel | grep -q "units:" && fail "masterLevel, a level, has a unit"

# The presets the host lists, by their labels.
presets=$(awk '/^\tPresets:/ { on = 1; sub (/^\tPresets:/, "") } on && /^\t[A-Z]/ && !/Presets/ { on = 0 } on { gsub (/[ \t]/, ""); if ($0 != "") print }' "$work/info" | sort | tr '\n' ' ')
[ "$presets" = "A1 A2 A3 A4 A5 A6 A7 A8 B1 B2 B3 B4 B5 B6 B7 B8 " ] || fail "the presets listed are '$presets', not A1 to B8"

# No address that is the description's own file.
if grep -E "Email|Homepage" "$work/info" | grep -q "file://"; then
    fail "an empty address read as a file: $(grep -E "Email|Homepage" "$work/info")"
fi
grep -q "foaf:\(homepage\|mbox\) <>" "$bundle/dsp.ttl" && fail "an empty foaf address in dsp.ttl"

[ "$failures" -eq 0 ] && echo "lv2 metadata: ok"
exit $((failures > 0))
