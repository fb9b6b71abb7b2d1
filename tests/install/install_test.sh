#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary DESTDIR with prefix /usr, as a package build does,
# and runs what was installed from there, as a user whose home is a fresh folder:
#   - both programs answer --help and --version with status 0;
#   - the program, started through PATH from another folder on the current (virtual)
#     display, writes its sixteen presets into $XDG_DATA_HOME/KAV_Radudireri/presets,
#     each the installed template, writes nothing into the installed tree, and shows the
#     same window as the build's staged program (so it found its pictures);
#   - the installed kav_render renders a MIDI file into the same bytes as the build's;
#   - lv2ls finds the LV2 bundle in lib/lv2, the VST3 bundle exports its factory;
#   - the desktop entry and the AppStream file pass their validators, and what they name
#     (command, icon, desktop entry, binaries) is installed; the manual pages render
#     without warnings.
# Environment: KAV_CMAKE, KAV_BUILD_DIR, KAV_SOURCE_DIR, KAV_VERSION, KAV_STAGED_APP,
# KAV_BUILD_RENDER, KAV_CLOSE_WINDOW, KAV_EXPECT_PLUGINS (1 when the plug-ins are built),
# KAV_ARTIFACTS (where the two windows' pictures stay).
set -uo pipefail
source "$(dirname "$0")/../app/wait_until.sh"

id="example.kav_radudireri.KAV_Radudireri"
uri="http://kav-radudireri.example/plugins/KAV_Radudireri"
work="$(mktemp -d)"
dest="$work/dest"
root="$dest/usr"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$KAV_ARTIFACTS"

fail() { echo "FAIL: $*"; [ -f "$work/log" ] && cat "$work/log"; exit 1; }

DESTDIR="$dest" "$KAV_CMAKE" --install "$KAV_BUILD_DIR" --prefix /usr >"$work/log" 2>&1 \
    || fail "cmake --install into a DESTDIR failed"

# --- Help and version: status 0, and the text on the standard output.
for program in KAV_Radudireri kav_render; do
    out="$("$root/bin/$program" --help 2>/dev/null)" || fail "$program --help exited with status $?"
    [[ "$out" == "usage: $program "* ]] || fail "$program --help printed: $out"
    out="$("$root/bin/$program" --version 2>/dev/null)" || fail "$program --version exited with status $?"
    [[ "$out" == "$program "*"$KAV_VERSION" ]] || fail "$program --version printed: $out"
done

# --- The program, as a user starts it: by name, from their own folder.
home="$work/home"
data="$work/data"
mkdir -p "$home" "$data"
presets="$data/KAV_Radudireri/presets"
template="$root/share/kav-radudireri/zeroPreset.xml"
[ -f "$template" ] || fail "no template in share/kav-radudireri"
listing() { (cd "$dest" && find . -printf '%p %s %T@\n' | sort); }
installed_before="$(listing)"

# Starts a program, waits for its window, keeps a picture of it and closes it.
show_and_close()
{
    local name="$1"; shift
    # The pointer out of the way: a control under it is drawn lit.
    xdotool mousemove 0 0
    (cd "$home" && exec env HOME="$home" XDG_DATA_HOME="$data" "$@") >"$work/log" 2>&1 &
    pid=$!
    local window="" picture="$KAV_ARTIFACTS/$name.png" size="" shown=""
    find_window() { xdotool search --onlyvisible --pid "$pid" --name '^KAV_Radudireri$' 2>/dev/null | head -n 1; }
    has_window() { [ -n "$(find_window)" ]; }
    wait_until 30 has_window
    window=$(find_window)
    [ -n "$window" ] || fail "$name: no window titled KAV_Radudireri"
    # The framework may replace its first native window at start: the picture is taken
    # of the window there is after the panel's first paint, and again until it has
    # that window's size.
    for _ in $(seq 1 10); do
        sleep 1
        window=$(find_window)
        size=$(xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/ *Geometry: //p')
        import -window "$window" "$picture" 2>/dev/null || continue
        shown=$(identify -format '%wx%h' "$picture")
        [ -n "$size" ] && [ "$shown" = "$size" ] && break
    done
    [ "$shown" = "$size" ] || fail "$name: a picture of the window is $shown, the window $size"
    for tick in $(seq 1 200); do
        # A close request sent while the window is being mapped can be lost: ask again.
        [ $((tick % 20)) -eq 1 ] && "$KAV_CLOSE_WINDOW" "$window" >/dev/null 2>&1
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "$name: still running 20 s after its window was closed"
    wait "$pid"; local rc=$?
    pid=""
    [ "$rc" -eq 0 ] || fail "$name: exited with status $rc"
}

show_and_close installed env PATH="$root/bin:$PATH" KAV_Radudireri
for i in $(seq 1 16); do
    [ -f "$presets/preset$i.xml" ] || fail "preset$i.xml was not written to $presets"
    cmp -s "$presets/preset$i.xml" "$template" || fail "preset$i.xml is not the installed template's default preset"
done
cmp -s "$presets/zeroPreset.xml" "$template" || fail "the template was not copied into $presets"
[ "$(ls -A "$presets" | wc -l)" -eq 17 ] || fail "unexpected files in $presets: $(ls -A "$presets")"
[ "$(listing)" = "$installed_before" ] || fail "the program changed the installed tree"

# Its pictures and layout: the same window as the build's own program.
show_and_close staged "$KAV_STAGED_APP"
differing=$(compare -metric AE "$KAV_ARTIFACTS/installed.png" "$KAV_ARTIFACTS/staged.png" null: 2>&1)
[ "$differing" = "0" ] || fail "the installed window differs from the staged one in $differing pixels (pictures in $KAV_ARTIFACTS)"

# --- kav_render: the same bytes as the build's.
midi="$KAV_SOURCE_DIR/tools/golden/chords.mid"
PATH="$root/bin:$PATH" kav_render --midi "$midi" --out "$work/installed.wav" --tail 0.1 >"$work/log" 2>&1 \
    || fail "the installed kav_render failed"
"$KAV_BUILD_RENDER" --midi "$midi" --out "$work/built.wav" --tail 0.1 >"$work/log" 2>&1 \
    || fail "the build's kav_render failed"
cmp -s "$work/installed.wav" "$work/built.wav" || fail "the installed kav_render rendered other samples"

# --- The plug-ins, where every user's hosts look.
if [ "${KAV_EXPECT_PLUGINS:-0}" = "1" ]; then
    # Whole outputs read first: grep -q leaving early would break the pipe.
    found="$(LV2_PATH="$root/lib/lv2" lv2ls)"
    grep -qxF "$uri" <<<"$found" || fail "lv2ls does not find $uri in lib/lv2: $found"
    vst3="$(echo "$root"/lib/vst3/KAV_Radudireri.vst3/Contents/*-linux/KAV_Radudireri.so)"
    symbols="$(nm -D --defined-only "$vst3" 2>/dev/null)"
    grep -qw GetPluginFactory <<<"$symbols" || fail "$vst3 exports no GetPluginFactory"
fi

# --- The desktop's menu entry, the icon, the software centres' data.
desktop="$root/share/applications/$id.desktop"
metainfo="$root/share/metainfo/$id.metainfo.xml"
desktop-file-validate "$desktop" >"$work/log" 2>&1 || fail "desktop-file-validate $desktop"
appstreamcli validate --no-net "$metainfo" >"$work/log" 2>&1 || fail "appstreamcli validate $metainfo"
value() { sed -n "s/^$1=//p" "$desktop"; }
[ -x "$root/bin/$(value Exec)" ] || fail "the desktop entry starts $(value Exec), which is not installed"
icon="$(value Icon)"
for file in scalable/apps/$icon.svg 48x48/apps/$icon.png 256x256/apps/$icon.png; do
    [ -f "$root/share/icons/hicolor/$file" ] || fail "no icon hicolor/$file"
done
launchable="$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")"
[ -f "$root/share/applications/$launchable" ] || fail "the metainfo launches $launchable, which is not installed"
for binary in $(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$metainfo"); do
    [ -x "$root/bin/$binary" ] || fail "the metainfo provides $binary, which is not installed"
done

# --- Manual pages, and the licence where Debian looks for it.
for program in KAV_Radudireri kav_render; do
    page="$root/share/man/man1/$program.1.gz"
    [ -f "$page" ] || fail "no manual page for $program"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "the manual page of $program: $warnings"
done
for file in copyright LICENSE THIRD-PARTY.md README.md; do
    [ -f "$root/share/doc/kav-radudireri/$file" ] || fail "no $file in share/doc/kav-radudireri"
done

echo "PASS: installed in a DESTDIR; presets in \$XDG_DATA_HOME, the window as built, kav_render's bytes, the plug-ins, desktop entry, metainfo, icons and manual pages"
