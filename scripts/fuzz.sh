#!/usr/bin/env bash
# Builds the preset fuzz target (clang's libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and feeds it mutations of the seed corpus in
# tests/presets/fuzz/corpus for the given number of seconds (default 45). Exits non-zero
# on a crash, a hang (one input running longer than 10 s), a sanitizer report or a
# non-finite sample; the input that did it is left in build-fuzz/artifacts/.
#   bash scripts/fuzz.sh                 # the short run of scripts/test.sh
#   nice -n 19 bash scripts/fuzz.sh 1800 # a long run
# Extra arguments after the seconds go to the fuzzer (e.g. -jobs=1).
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
cmake --build build-fuzz --target kav_preset_fuzzer

# New inputs go to a scratch folder; the seed corpus is only read.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p build-fuzz/artifacts

# The fuzzer's progress goes to a log; its summary, or the report of a fault, is shown.
log=build-fuzz/fuzz.log
if build-fuzz/tests/presets/fuzz/kav_preset_fuzzer "$scratch" tests/presets/fuzz/corpus \
       -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=512 \
       -max_len=66000 -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/ "$@" > "$log" 2>&1; then
    grep -E '^(Done|stat::)' "$log"
else
    tail -n 80 "$log"
    echo "fuzz: a fault was found; the input is in build-fuzz/artifacts/, the whole run in $log" >&2
    exit 1
fi
