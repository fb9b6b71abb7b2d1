#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs two kav_bench builds in turn, several rounds, and prints each workload's best
# and median CPU time per 512-sample block for both, with the real-time factor of the
# best run. Alternating the two keeps slow spells of a shared machine from favouring
# either build.
#
#   tools/compare-bench.sh /tmp/kav_bench.before build-release/tools/kav_bench 7
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 kav_bench-before kav_bench-after [rounds, default 5]" >&2
    exit 2
fi

before="$1"
after="$2"
rounds="${3:-5}"
results="$(mktemp)"
trap 'rm -f "$results"' EXIT

for ((round = 1; round <= rounds; ++round)); do
    for build in before after; do
        binary="$before"
        [ "$build" = after ] && binary="$after"
        "$binary" --benchmark_min_time=0.5 --benchmark_format=csv 2>/dev/null \
            | awk -F, -v build="$build" 'NR > 1 { gsub (/"/, "", $1); print build, $1, $4 }' >> "$results"
    done
done

blockSeconds=$(awk 'BEGIN { print 512 / 44100 }')

sort -k2,2 -k1,1 -k3,3g "$results" | awk -v blockSeconds="$blockSeconds" '
    function flush() {
        if (count == 0) return
        median = (count % 2) ? times[(count + 1) / 2] : (times[count / 2] + times[count / 2 + 1]) / 2
        printf "%-24s %-6s best %8.1f us  median %8.1f us  real-time factor %6.1f\n",
               workload, build, times[1], median, blockSeconds / (times[1] / 1e6)
        count = 0
    }
    { if ($2 != workload || $1 != build) { flush(); workload = $2; build = $1 } times[++count] = $3 }
    END { flush() }'
