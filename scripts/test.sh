#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything (debug, with JUCE's assertions and leak
# checks) and runs every test: a short fuzz run, the sanitizer builds' tests, then
# CTest, whose summary closes the output. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# Lets every checkout of the repository share one compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build
bash scripts/fuzz.sh 45
bash scripts/sanitize.sh
ctest --test-dir build --output-on-failure --timeout 600
