#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The tests that hold only on this C library, run as on another one: sin taken from
# glibc's build without FMA (GLIBC_TUNABLES) and a correctly rounded tanf preloaded.
# The replicas must step aside, their proofs and the golden renders skip with a reason,
# and everything else still passes.
#   replicas_elsewhere_test.sh kav_core_tests golden_renders_test.sh kav_render sound_library_check tanf.so
set -uo pipefail

core_tests="$1" golden="$2" render="$3" check="$4" other_tanf="$5"
export GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA
export LD_PRELOAD="$other_tanf"
failed=0

out=$("$core_tests" --gtest_filter='BlockSine.*:BlockTangent.*:BlockBlit.*:BiQuadFilter*' 2>&1)
status=$?
echo "$out" | grep -E '^\[ *(SKIPPED|FAILED|PASSED) *\]|replicates'
if [ $status -ne 0 ]; then
    echo "FAIL: the engine's tests did not pass with another library" >&2; failed=1
fi
for reason in "sin is not the build BlockSine replicates" "tanf is not the one BlockTangent replicates"; do
    if ! grep -q "$reason" <<<"$out"; then
        echo "FAIL: no proof skipped saying \"$reason\"" >&2; failed=1
    fi
done

out=$("$golden" "$render" "$check" 2>&1)
status=$?
echo "$out"
if [ $status -ne 77 ] || ! grep -q "recorded with glibc 2.36's FMA build of sin" <<<"$out"; then
    echo "FAIL: the golden renders did not skip with the reason (exit status $status)" >&2; failed=1
fi

exit $failed
