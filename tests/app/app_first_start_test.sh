#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program from a fresh copy of the staged tree, twice. The first start
# must write preset1.xml to preset16.xml beside the template, each the default preset
# byte for byte (which is what the shipped template holds); the second start must
# read them and write nothing.
set -uo pipefail

app="$1"
close_window="$2"
stage="$(cd "$(dirname "$app")/../../../.." && pwd)"
copy="$(mktemp -d)"
log="$(mktemp)"
pid=""
trap 'rm -rf "$copy" "$log"; [ -n "$pid" ] && kill "$pid" 2>/dev/null' EXIT

fail() { echo "FAIL: $*"; cat "$log"; exit 1; }

# The program finds its presets five folders up and its pictures two folders up.
mkdir -p "$copy/resourcesFolder" "$copy/KAV_Radudireri/Builds/Linux/build"
cp "$stage/resourcesFolder/zeroPreset.xml" "$copy/resourcesFolder/"
cp -r "$stage/KAV_Radudireri/Builds/Linux/images" "$copy/KAV_Radudireri/Builds/Linux/"
cp "$app" "$copy/KAV_Radudireri/Builds/Linux/build/"
presets="$copy/resourcesFolder"

run_once()
{
    "$copy/KAV_Radudireri/Builds/Linux/build/$(basename "$app")" >"$log" 2>&1 &
    pid=$!
    local window=""
    # Generous waits: the machine may be busy with builds.
    for _ in $(seq 1 300); do
        window=$(xdotool search --onlyvisible --pid "$pid" --name '^KAV_Radudireri$' 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || fail "no window titled KAV_Radudireri"
    "$close_window" "$window" || fail "could not send the close request"
    for tick in $(seq 1 200); do
        kill -0 "$pid" 2>/dev/null || break
        # A close request sent the instant the window appears is now and then not acted
        # on (a second one always is): ask again every two seconds.
        [ $((tick % 20)) -eq 0 ] && "$close_window" "$window" 2>/dev/null
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "still running 20 s after its window was closed"
    wait "$pid"; local rc=$?
    pid=""
    [ "$rc" -eq 0 ] || fail "exited with status $rc"
    grep -qi "leaked" "$log" && fail "reported leaks"
    return 0
}

# Name, inode and modification time to the nanosecond: a rewrite through a temporary
# file changes the inode, an in-place write the time.
listing() { (cd "$presets" && stat -c '%n %i %y' * | sort); }

run_once
for i in $(seq 1 16); do
    [ -f "$presets/preset$i.xml" ] || fail "preset$i.xml was not created"
    cmp -s "$presets/preset$i.xml" "$presets/zeroPreset.xml" || fail "preset$i.xml is not the default preset"
done
[ "$(ls "$presets" | wc -l)" -eq 17 ] || fail "unexpected files: $(ls "$presets")"

before="$(listing)"
sleep 0.05
run_once
[ "$(listing)" = "$before" ] || fail "the second start changed the preset folder"

echo "PASS: the first start wrote sixteen default presets, the second wrote nothing"
