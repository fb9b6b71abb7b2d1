#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the fixed set of MIDI files and presets and compares every WAV, byte for
# byte, with the checksums recorded when the renders were last listened to and
# accepted. A change to the engine that alters any output sample fails here; if the
# change is meant to alter the sound, render, listen and record the new checksums:
#   tools/golden/render-golden.sh build/tools/kav_render "${TMPDIR:-/tmp}/golden"
#   (cd "${TMPDIR:-/tmp}/golden" && sha256sum *.wav) > tests/tools/golden-renders.sha256
# The checksums hold only with the C library they were recorded with: with another,
# sound_library_check (the second argument) says why, and this exits 77 (skipped).
set -euo pipefail

render="$1"
check="${2:-}"
if [ -n "$check" ] && ! reason=$("$check"); then
    echo "skipped: $reason"
    exit 77
fi
here="$(cd "$(dirname "$0")" && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

"$here/../../tools/golden/render-golden.sh" "$render" "$out" 2>/dev/null
cd "$out"
sha256sum --check --strict "$here/golden-renders.sha256"
