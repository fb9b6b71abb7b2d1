#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What an LV2 host sees of the plug-in's values: Debian's jalv.gtk3, with the plug-in's
# editor, prints every message the plug-in sends it (-d). jalv starts its parameters at
# 0 and asks the plug-in for them with a patch:Get, so a value the plug-in never sends
# reads 0. The values must be the true ones after instantiation, a restored state, a
# preset chosen from the host's list, a MIDI program change and a click on the panel.
# Run inside with-display.sh and with-jack.sh.
#
# Usage: jalv_values_test.sh <folder holding KAV_Radudireri.lv2>
# Environment: KAV_SEND_JACK_MIDI, KAV_ARTIFACTS.
set -uo pipefail

uri="http://kav-radudireri.example/plugins/KAV_Radudireri"
export LV2_PATH="$1"
artifacts="$KAV_ARTIFACTS"
mkdir -p "$artifacts"
work=$(mktemp -d)
jalv_pid=""
trap 'if [ -n "$jalv_pid" ]; then kill $jalv_pid 2>/dev/null; wait $jalv_pid 2>/dev/null; fi; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Presets 3 and 5 (A3, A5) in the plug-in's preset folder, from the bundle's template.
export XDG_DATA_HOME="$work/data"
presets="$XDG_DATA_HOME/KAV_Radudireri/presets"
mkdir -p "$presets"
template="$1/KAV_Radudireri.lv2/Resources/zeroPreset.xml"
cp "$template" "$presets/zeroPreset.xml"
sed 's/masterLevel="1"/masterLevel="0.75"/; s/arpeggiatorBPM="120"/arpeggiatorBPM="97"/' "$template" > "$presets/preset3.xml"
sed 's/masterLevel="1"/masterLevel="1.75"/; s/filterType="0"/filterType="2"/' "$template" > "$presets/preset5.xml"

# A saved state: the plug-in's state string is the preset document in the framework's
# base64 (its length, a dot, six bits a character from its alphabet).
state="$work/state"
mkdir -p "$state"
sed 's/masterLevel="1"/masterLevel="2.5"/; s/filterCutoff="20000"/filterCutoff="1234"/' "$template" > "$work/restored.xml"
encoded=$(python3 - "$work/restored.xml" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = len(data) * 8
chars = []
for start in range(0, bits, 6):
    value = sum(1 << i for i in range(6) if start + i < bits and (data[(start + i) >> 3] >> ((start + i) & 7)) & 1)
    chars.append(table[value])
print(str(len(data)) + "." + "".join(chars))
PY
)
cat > "$state/manifest.ttl" <<TTL
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
<state.ttl> a pset:Preset ; lv2:appliesTo <$uri> ; rdfs:seeAlso <state.ttl> .
TTL
cat > "$state/state.ttl" <<TTL
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
<> a pset:Preset ; lv2:appliesTo <$uri> ; state:state [ <$uri:StateString> "$encoded" ] .
TTL

# start NAME ARGS...: jalv.gtk3 with the plug-in's editor, its messages to the editor in
# $artifacts/NAME.log, line by line.
start()
{
    local name="$1"; shift
    log="$artifacts/$name.log"
    : > "$log"   # there before the first look at it
    stdbuf -oL jalv.gtk3 -d --jack-name "kav_values_$$" "$@" "$uri" > "$log" 2>&1 &
    jalv_pid=$!
}

stop()
{
    kill "$jalv_pid" 2>/dev/null; wait "$jalv_pid" 2>/dev/null; jalv_pid=""
}

# The values the host holds: the last patch:Set of each parameter, "name value".
values()
{
    awk '/^## Plugin => UI/ { set = 1; next } /^## / { set = 0 }
         set && /patch:property/ { sub (/.*KAV_Radudireri:/, ""); sub (/>.*/, ""); name = $0 }
         set && /patch:value/ { split ($0, v, "\""); value[name] = v[2] }
         END { for (n in value) print n, value[n] }' "$log" | sort
}

value_of() { values | awk -v n="$1" '$1 == n { print $2 }'; }

# wait_for NAME VALUE: until the host holds VALUE for NAME (10 s at most).
wait_for()
{
    for _ in $(seq 1 100); do
        # The values travel as single-precision floats: 0.7 arrives as 0.69999999.
        awk -v want="$2" -v got="$(value_of "$1")" \
            'BEGIN { d = got - want; if (d < 0) d = -d; exit !(got != "" && d <= 1e-6 * (want < 0 ? -want : want) + 1e-6) }' && return 0
        sleep 0.1
    done
    fail "$scene: the host holds $1 = '$(value_of "$1")', not $2"
    return 1
}

expect_all()
{
    local count
    count=$(values | grep -c .)
    [ "$count" -eq 45 ] || fail "$scene: the host heard of $count parameters, not 45: $(values | tr '\n' ' ')"
}

scene="after instantiation"
start started
wait_for masterLevel 1
wait_for filterCutoff 20000
wait_for arpeggiatorBPM 120
wait_for oscEnabled1 1
wait_for beatActive8 1
wait_for filterQ 0.7
wait_for arpeggiatorVelocity 127
expect_all

scene="after a MIDI program change to A5"
midi_in=$(jack_lsp -t | awk -v c="kav_values_$$:" 'index ($0, c) == 1 { port = $1; next } port != "" && /midi/ { print port; exit } { port = "" }')
[ -n "$midi_in" ] || fail "no MIDI input among $(jack_lsp)"
"$KAV_SEND_JACK_MIDI" "$midi_in" p4 200 || fail "could not send the program change to $midi_in"
wait_for masterLevel 1.75
wait_for filterType 2

scene="after a click on the panel's first ON switch"
origin=$(xwininfo -root -tree | awk '/ 1200x700\+/ { origin = $NF } END { print origin }')
x=$(( $(cut -d+ -f2 <<<"$origin") + 40 )); y=$(( $(cut -d+ -f3 <<<"$origin") + 175 ))
xdotool mousemove "$x" "$y" click 1
wait_for oscEnabled1 0
import -window root "$artifacts/clicked.png" 2>/dev/null
stop

scene="after a restored state"
start restored -l "$state"
wait_for masterLevel 2.5
wait_for filterCutoff 1234
wait_for arpeggiatorBPM 120
expect_all
stop

scene="after choosing A3 from the host's presets"
start preset --preset "$uri:preset3"
wait_for masterLevel 0.75
wait_for arpeggiatorBPM 97
expect_all
stop

[ "$failures" -eq 0 ] && echo "jalv values: ok"
exit $((failures > 0))
