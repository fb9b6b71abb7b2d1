#!/usr/bin/env bash
# Runs a command on a private virtual X display with a window manager, so that real
# windows can be opened, shown and closed on a machine without a screen.
set -euo pipefail

if [ -n "${DISPLAY:-}" ] && [ "${KAV_FORCE_XVFB:-0}" != "1" ]; then
    exec "$@"
fi

export KAV_TWMRC="$(cd "$(dirname "$0")" && pwd)/twmrc"
exec xvfb-run --auto-servernum --server-args="-screen 0 1600x1000x24" \
    bash -c 'twm -f "$KAV_TWMRC" >/dev/null 2>&1 & wm=$!; sleep 0.5; "$@"; rc=$?; kill $wm 2>/dev/null; exit $rc' bash "$@"
