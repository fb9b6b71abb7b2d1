#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets (clang's libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and feeds each mutations of its seed corpus
# for its share of the given number of seconds (default 45, split evenly): the preset
# reader (tests/presets/fuzz/corpus), the render tool's MIDI file path
# (tests/tools/fuzz/corpus) and the plug-in's state as a host hands it back, LV2 and
# VST3 (tests/plugin/fuzz/corpus). Exits non-zero on a crash, a hang (one input running
# longer than 10 s), a sanitizer report or a non-finite sample; the input that did it is
# left in build-fuzz/artifacts/<target>/.
#   bash scripts/fuzz.sh                 # the short run of scripts/test.sh
#   nice -n 19 bash scripts/fuzz.sh 1800 # a long run
# Extra arguments after the seconds go to the fuzzers (e.g. -jobs=1).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-45}"
shift || true

# Shares the compiler cache with every other checkout, so only the first build is slow.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-fuzz -G Ninja -DKAV_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
      -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" > /dev/null
cmake --build build-fuzz --target kav_preset_fuzzer kav_midi_fuzzer kav_plugin_state_fuzzer

# New inputs go to a scratch folder; the seed corpora are only read.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# Runs one target; its progress goes to a log, and its summary, or the report of a
# fault, is shown.
fuzz() {
    local target="$1" binary="$2" corpus="$3" time="$4"
    shift 4
    local log="build-fuzz/$target.log" artifacts="build-fuzz/artifacts/$target/"
    mkdir -p "$scratch/$target" "$artifacts"

    echo "fuzz: $target for $time s"
    if "$binary" "$scratch/$target" "$corpus" \
           -max_total_time="$time" -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=512 \
           -max_len=66000 -print_final_stats=1 -artifact_prefix="$artifacts" "$@" > "$log" 2>&1; then
        grep -E '^(Done|stat::)' "$log"
    else
        tail -n 80 "$log"
        echo "fuzz: $target found a fault; the input is in $artifacts, the whole run in $log" >&2
        exit 1
    fi
}

third=$(( (seconds + 2) / 3 ))
fuzz preset build-fuzz/tests/presets/fuzz/kav_preset_fuzzer tests/presets/fuzz/corpus "$third" "$@"
fuzz midi build-fuzz/tests/tools/fuzz/kav_midi_fuzzer tests/tools/fuzz/corpus "$third" "$@"
fuzz plugin-state build-fuzz/tests/plugin/fuzz/kav_plugin_state_fuzzer tests/plugin/fuzz/corpus "$(( seconds - 2 * third ))" "$@"
