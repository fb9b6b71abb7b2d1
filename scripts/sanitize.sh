#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The tests under the sanitizers, each build compiling only what it runs:
#   build-asan/  AddressSanitizer + UndefinedBehaviorSanitizer: the core and tool tests
#                and a short soak;
#   build-tsan/  ThreadSanitizer: the tests that run the engine's threads at once.
# Everything is built with the sanitizer, JUCE's modules included. The first report
# stops the run with a non-zero exit status. Suppressions, each with its reason, are in
# scripts/sanitizers/.
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
suppressions="$PWD/scripts/sanitizers"

export ASAN_OPTIONS="abort_on_error=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp:print_suppressions=0"
# The soak is slower under a sanitizer; a few seconds of audio still exercise every action.
export KAV_SOAK_SECONDS="${KAV_SOAK_SECONDS:-8}"

run_sanitized() {
    local dir=$1 sanitizers=$2 tests=$3
    shift 3
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DKAV_SANITIZE=$sanitizers" > /dev/null
    cmake --build "$dir" --target "$@"
    ctest --test-dir "$dir" --output-on-failure --timeout 1200 -R "$tests"
}

run_sanitized build-asan "address;undefined" '^(kav_core_tests|kav_tool_tests|kav_soak_tests)$' \
    kav_core_tests kav_tool_tests kav_render kav_soak_tests
run_sanitized build-tsan thread '^(kav_thread_tests|kav_soak_tests)$' \
    kav_thread_tests kav_soak_tests
