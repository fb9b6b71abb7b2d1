#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders a fixed set of MIDI files and presets with kav_render into a folder, so that
# two builds can be compared sample for sample: an optimisation must leave every file
# byte-identical. No noise waveshape is used, so every render is deterministic.
#
#   tools/golden/render-golden.sh build-release/tools/kav_render /tmp/before
#   ... change the engine, rebuild ...
#   tools/golden/render-golden.sh build-release/tools/kav_render /tmp/after
#   for f in /tmp/before/*.wav; do cmp "$f" "/tmp/after/${f##*/}"; done
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 path/to/kav_render output-folder" >&2
    exit 2
fi

render="$1"
out="$2"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$out"

run() {
    local name="$1"; shift
    "$render" --out "$out/$name.wav" "$@" > /dev/null
}

run chords-default        --midi "$here/chords.mid"
run chords-default-48k    --midi "$here/chords.mid" --rate 48000 --block 100
run chords-swept-lowpass  --midi "$here/chords.mid" --preset "$here/swept-lowpass.xml"
run chords-swept-bandpass --midi "$here/chords.mid" --preset "$here/swept-bandpass.xml" --block 64
run chords-fixed-highpass --midi "$here/chords.mid" --preset "$here/fixed-highpass.xml" --block 1024
run arpeggio-up           --midi "$here/arpeggio.mid" --preset "$here/arpeggio-up.xml"
run arpeggio-random       --midi "$here/arpeggio.mid" --preset "$here/arpeggio-random.xml"

echo "rendered $(ls "$out"/*.wav | wc -l) files into $out"
