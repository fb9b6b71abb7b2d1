#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on a private virtual X display with a window manager, so that real
# windows can be opened, shown and closed on a machine without a screen.
#   KAV_SCREEN=1280x720   the screen's size (default 1600x1000)
#   KAV_XFT_DPI=192       the desktop's scale as an X resource (Xft.dpi, 96 is 100 %)
# Either one gives a private display even when one is there already.
set -euo pipefail

if [ -n "${DISPLAY:-}" ] && [ "${KAV_FORCE_XVFB:-0}" != "1" ] \
    && [ -z "${KAV_SCREEN:-}" ] && [ -z "${KAV_XFT_DPI:-}" ]; then
    exec "$@"
fi

# The scale a desktop asks for through the environment belongs to the real screen,
# not to this one.
unset GDK_SCALE QT_SCALE_FACTOR

export KAV_TWMRC="$(cd "$(dirname "$0")" && pwd)/twmrc"
exec xvfb-run --auto-servernum --server-args="-screen 0 ${KAV_SCREEN:-1600x1000}x24" \
    bash -c 'twm -f "$KAV_TWMRC" >/dev/null 2>&1 & wm=$!; sleep 0.5
             # While the window manager holds a connection: the server forgets its
             # resources when its last client leaves.
             if [ -n "${KAV_XFT_DPI:-}" ]; then echo "Xft.dpi: $KAV_XFT_DPI" | xrdb -nocpp -merge; fi
             "$@"; rc=$?; kill $wm 2>/dev/null; exit $rc' bash "$@"
