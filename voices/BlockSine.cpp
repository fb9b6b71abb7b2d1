// SPDX-License-Identifier: LGPL-2.1-or-later
#include "BlockSine.h"

#include "BlockSineConstants.h"
#include "BlockSineLanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
 #include <immintrin.h>
#endif

// The algorithm and its constants come from the GNU C Library 2.36: the IBM Accurate
// Mathematical Library, written by International Business Machines Corp., Copyright (C)
// 2001-2022 Free Software Foundation, Inc., under the GNU Lesser General Public License
// 2.1 or later (see THIRD-PARTY.md). Here: the scalar replica, the choice of a way through
// and the start-up check that the library is the build replicated; the algorithm on
// lanes is in BlockSineLanes.h, its table in BlockSineTable.cpp.
//
// Every constant, precision, operation order and fused multiply-add below is the C
// library's FMA build; the test is what holds them to it, so change nothing here without
// running it. This file is compiled with -ffp-contract=off (CMakeLists.txt): a
// multiply-add the compiler fused on its own would round once where the library rounds
// twice, so every fusion is written out and no other may happen.
using namespace BlockSineConstants;

namespace
{
    std::uint64_t bitsOf (double x)
    {
        std::uint64_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }

    bool isProven (double argument)
    {
        return argument >= 0.0 && argument <= BlockSine::highestExact;
    }

    void computeWithLibrary (const double* arguments, double* sines, int count)
    {
        for (int i = 0; i < count; ++i)
            sines[i] = std::sin (arguments[i]);
    }

    void computeScalar (const double* arguments, double* sines, int count)
    {
        for (int i = 0; i < count; ++i)
            sines[i] = BlockSine::replica (arguments[i]);
    }

#if defined(__x86_64__)
    constexpr std::uint32_t roundingBits = 0x6000;   // MXCSR: anything but to-nearest

    bool roundsToNearest()
    {
        return (_mm_getcsr() & roundingBits) == 0;
    }

    // Arguments at which the library's build without fused multiply-adds (taken where the
    // processor lacks FMA or AVX2, or where GLIBC_TUNABLES turns them off) answers
    // differently from its FMA build: checked against both builds, six from each branch.
    // Volatile, so the compiler cannot work out sin of them itself (correctly rounded,
    // not the library's).
    const volatile double withoutFusionDiffers[] = {
        0x1.edccf9dcd95b2p-4, 0x1.016a7fe03e4acp-3, 0x1.d37361c050754p-4, 0x1.ac033cae14149p-5,
        0x1.b8fbcfb42849p-4, 0x1.a5136f8e937d5p-4, 0x1.140cd4e2909b1p-2, 0x1.b2335a40e94d8p-2,
        0x1.a5408fe00fe46p-3, 0x1.28d60c7dadc76p-1, 0x1.a49958f4a0032p-2, 0x1.0554bb3feff6fp-3,
        0x1.40052473fde25p+0, 0x1.04b108380b00cp+1, 0x1.28a7428eda99p+1, 0x1.eccbfd5310f69p+0,
        0x1.0fa3f19a25966p+1, 0x1.c56876eaea1e2p+0, 0x1.5f49f06654ca5p+2, 0x1.f2b567e8c69fep+1,
        0x1.ed65511c9bf3ap+1, 0x1.6ef462d92b15p+1, 0x1.7d7799f204d4ap+2, 0x1.75a9c8d51aeddp+1,
        0x1.21227012c54ffp+13, 0x1.e42fa178c0b63p+12, 0x1.1d2a41a2a3a09p+10, 0x1.0da6295d1ff6p+10,
        0x1.2a17eb046b344p+11, 0x1.1f3d520c35545p+12, 0x1.ad734b52cb1e3p+17, 0x1.56e45f8dd08ebp+19,
        0x1.684c9b916d06fp+19, 0x1.0f729e4033916p+18, 0x1.b6707391e9962p+19, 0x1.d39b304a7248p+19,
    };

    /** Whether the library's sin answers as the replica does: at the arguments where its
        build without FMA would differ, and at a few hundred more from every branch that
        another version of its algorithm would be unlikely to match throughout. */
    bool replicaMatchesLibrary()
    {
        for (const double argument : withoutFusionDiffers)
            if (bitsOf (BlockSine::replica (argument)) != bitsOf (std::sin (argument)))
                return false;

        std::uint64_t state = 0x9e3779b97f4a7c15u;

        for (int i = 0; i < 256; ++i)
        {
            state = state * 6364136223846793005u + 1442695040888963407u;
            const double unit = (double) (state >> 11) * 0x1p-53;
            const double scale = i % 4 == 0 ? 0.855 : i % 4 == 1 ? 2.43 : i % 4 == 2 ? 6.3 : 1.0e6;
            const double argument = unit * scale;

            if (bitsOf (BlockSine::replica (argument)) != bitsOf (std::sin (argument)))
                return false;
        }

        return true;
    }

    // Asked once, before main(), so the audio thread never waits on a first-use guard.
    bool detectLibraryBuild()
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") && replicaMatchesLibrary();
    }

    const bool libraryIsReplicated = detectLibraryBuild();
    const bool hasAvx512 = __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq");
#else
    const bool hasAvx512 = false;
    bool roundsToNearest() { return false; }
    const bool libraryIsReplicated = false;
#endif
}

//==============================================================================
double BlockSine::replica (double x)
{
    if (! isProven (x))
        return std::sin (x);

    const double magnitude = std::fabs (x);

    if (magnitude < tinyLimit)
        return x;

    if (magnitude < sineLimit)
        return sineOf (x, 0.0);

    if (magnitude < cosineLimit)
        return std::copysign (cosineOf (halfPi - magnitude, halfPiTail), x);

    // x = n pi/2 + a + da, |a| <= about pi/4, with n's lowest two bits the quadrant.
    const double rounded = std::fma (x, twoOverPi, wholeRounder);
    const double n = rounded - wholeRounder;
    const auto quadrant = (unsigned) bitsOf (rounded) & 3u;
    const double y = std::fma (-n, halfPi2, std::fma (-n, halfPi1, x));
    const double head = std::fma (-n, halfPi3, y);
    double da = std::fma (-n, halfPi3, y - head);
    const double a = std::fma (-n, halfPi4, head);
    da = da + std::fma (-n, halfPi4, head - a);

    const double value = (quadrant & 1) != 0 ? cosineOf (a, da) : sineOf (a, da);
    return (quadrant & 2) != 0 ? -value : value;
}

double BlockSine::sineOf (double x, double dx)
{
    if (std::fabs (x) < taylorLimit)
    {
        const double xx = x * x;
        const double p = std::fma (xx, std::fma (xx, std::fma (xx, std::fma (xx, s5, s4), s3), s2), s1);
        return x + std::fma (xx, std::fma (p, x, -(0.5 * dx)), dx);
    }

    if (x <= 0.0)
        dx = -dx;

    const double magnitude = std::fabs (x);
    const double rounded = rowRounder + magnitude;
    const auto& row = table[(std::uint32_t) bitsOf (rounded)];
    const double r = magnitude - (rounded - rowRounder);
    const double rr = r * r;

    const double s = r + std::fma (r * rr, std::fma (rr, sn5, sn3), dx);
    const double c = std::fma (r, dx, rr * std::fma (rr, std::fma (rr, cs6, cs4), cs2));
    const double correction = std::fma (s, row.cosine, std::fma (-c, row.sine, std::fma (s, row.cosineTail, row.sineTail)));
    return std::copysign (row.sine + correction, x);
}

double BlockSine::cosineOf (double x, double dx)
{
    if (x < 0.0)
        dx = -dx;

    const double magnitude = std::fabs (x);
    const double rounded = rowRounder + magnitude;
    const auto& row = table[(std::uint32_t) bitsOf (rounded)];
    const double r = (magnitude - (rounded - rowRounder)) + dx;
    const double rr = r * r;

    const double s = std::fma (r * rr, std::fma (rr, sn5, sn3), r);
    const double c = rr * std::fma (rr, std::fma (rr, cs6, cs4), cs2);
    const double correction = std::fma (-s, row.sine, std::fma (-c, row.cosine, std::fma (-s, row.sineTail, row.cosineTail)));
    return row.cosine + correction;
}

//==============================================================================
bool BlockSine::isAvailable (Path path)
{
    return libraryIsReplicated && (path != Path::avx512 || hasAvx512);
}

void BlockSine::compute (const double* arguments, double* sines, int count)
{
    computeWith (hasAvx512 ? Path::avx512 : Path::avx2, arguments, sines, count);
}

void BlockSine::computeWith (Path path, const double* arguments, double* sines, int count)
{
    if (! isAvailable (path) || ! roundsToNearest())
    {
        computeWithLibrary (arguments, sines, count);
        return;
    }

#if defined(__x86_64__)
    if (path == Path::avx512)
    {
        BlockSineLanes::computeAvx512 (arguments, sines, count);
        return;
    }

    if (path == Path::avx2)
    {
        BlockSineLanes::computeAvx2 (arguments, sines, count);
        return;
    }
#endif

    computeScalar (arguments, sines, count);
}
