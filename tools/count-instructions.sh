#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Instructions per steady 512-sample block of each kav_bench workload, counted by
# callgrind: a measure that does not depend on what else the machine is doing.
#
#   tools/count-instructions.sh build-release/tools/kav_bench [blocks, default 200]
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: $0 path/to/kav_bench [blocks]" >&2
    exit 2
fi

bench="$1"
blocks="${2:-200}"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT

for workload in sweptFilterChord fixedFilterChord arpeggiatedChord movingFilterChord \
                bandLimitedMovingChord bandLimitedSettledChord; do
    valgrind --tool=callgrind --callgrind-out-file="$out" \
             --toggle-collect='*renderSteadyBlocks*' \
             "$bench" --profile "$workload" "$blocks" > /dev/null 2>&1
    total=$(awk '/^summary:/ { print $2 }' "$out")
    awk -v w="$workload" -v t="$total" -v b="$blocks" \
        'BEGIN { printf "%-24s %12.0f instructions per block\n", w, t / b }'
done
