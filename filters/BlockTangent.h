// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

/** The single-precision tangent the filters prewarp their cutoff with, worked out for a
    whole run of arguments at once.

    The filters' sound is defined by the C library's tanf (Debian 12, glibc 2.36), which
    is not correctly rounded: an accurate tangent differs from it in about one result of
    a hundred. So this is no approximation of its own but that tanf's algorithm, step for
    step and in the same precisions: the quadrant reduction in double, then the
    single-precision kernel, with both branches of each test evaluated for several lanes
    at once and each lane's own result selected. tests/filters/BlockTangentTest.cpp
    compares every path with tanf for every float between lowestExact and highestExact.

    Only where the library's tanf agrees with the replica at start-up (where a correctly
    rounded tangent would differ, and at a few hundred arguments more) is the replica
    used, and only for arguments in the proven range. Everything else (a device faster
    than about 500 kHz, NaN, a negative value, the few kernel branches that cannot occur
    inside the range, another C library) goes to tanf itself, so every result is tanf's
    whatever comes in.

    Any thread; allocates nothing, keeps no state. */
class BlockTangent
{
public:
    /** 2^-13: the filters' smallest argument, 20 Hz at 384 kHz, is about 1.6e-4. */
    static constexpr float lowestExact = 0x1p-13f;
    /** A little above 0.49 pi, the largest argument the cutoff limit lets through. */
    static constexpr float highestExact = 1.54f;

    /** tangents[i] = tanf (arguments[i]) for i < count. The arrays may be the same.
        Takes the widest path the processor has. */
    static void compute (const float* arguments, float* tangents, int count);

    /** The ways through: one argument at a time, four lanes (SSE2 on x86-64, the
        baseline), eight lanes with AVX2 where the processor has it. All replicate the
        library's tanf, so all are available only where the library answers as the
        replica does (and AVX2 only where the processor has it). */
    enum class Path { scalar, vector, avx2 };

    static bool isAvailable (Path path);

    /** compute() along a chosen path, so that the test can prove each of them. Where the
        library is not replicated every argument goes to tanf; elsewhere a path the
        processor lacks falls back to the four lanes. */
    static void computeWith (Path path, const float* arguments, float* tangents, int count);

    /** The scalar form of the algorithm; valid inside the proven range only, and equal
        to tanf only where isAvailable (Path::scalar). */
    static float replica (float argument);

private:
    static float kernel (float x, float tail, int sign);
};
