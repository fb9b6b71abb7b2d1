// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/** The double-precision sine STK's band-limited saw and square take twice a sample,
    worked out for a whole stretch of arguments at once.

    The generators' sound is defined by the C library's sin, so every result here is
    that sin's, bit for bit. On a processor with FMA and AVX2, Debian 12's C library
    (glibc 2.36) answers sin with its FMA build of the IBM sine (tiny arguments as they
    are, a Taylor polynomial, a table of sin and cos at steps of 1/128 corrected by short
    polynomials, a three-part reduction by pi/2 below 105414350); this is that
    algorithm, step for step, in the same precisions and with the multiply-adds fused
    exactly where the library's build fuses them, four lanes at a time with both
    branches of each test evaluated and each lane's own result selected.
    tests/voices/BlockSineTest.cpp compares every path with sin bit for bit.

    Only where the library uses that build (FMA and AVX2, and sin agreeing at start-up
    with the replica where the library's other build differs), with the rounding mode to
    nearest, and only for arguments from 0 to highestExact is the replica used.
    Everything else (negative arguments, NaN, infinities, larger values, another
    processor or library) goes to sin itself, so every result is sin's whatever comes in.

    Any thread; allocates nothing, keeps no state. */
class BlockSine
{
public:
    /** Just below 105414350: everything the library reduces by its three-part pi/2.
        STK's phases stay below 2 pi and m times the phase below pi times the rate over
        the frequency, so this covers any note above 0.012 Hz at 384 kHz. */
    static constexpr double highestExact = 0x1.921faffffffffp+26;

    /** sines[i] = std::sin (arguments[i]) for i < count. The arrays may be the same. */
    static void compute (const double* arguments, double* sines, int count);

    /** The ways through: the replica one argument at a time, four lanes with AVX2 and
        FMA, or eight with AVX-512. All replicate the library's FMA build, so all are
        available only where the library itself takes that build (and AVX-512 only where
        the processor has it: compute() takes it there). */
    enum class Path { scalar, avx2, avx512 };

    static bool isAvailable (Path path);

    /** compute() along a chosen path, so that the test can prove each of them. Where
        the path is not available every argument goes to std::sin. */
    static void computeWith (Path path, const double* arguments, double* sines, int count);

    /** The scalar form of the algorithm from 0 to highestExact (std::sin elsewhere);
        equal to sin only where isAvailable (Path::scalar). */
    static double replica (double argument);

    /** sin and cos of i/128, each as the nearest double and a tail holding the rest
        to within 2^-107: the library's own tails, which are not always the nearest
        double to the rest (BlockSineTest checks every row against its own series). */
    struct TableRow { double sine, sineTail, cosine, cosineTail; };
    static constexpr int tableRows = 110;
    static const TableRow table[tableRows];

private:
    static double sineOf (double x, double tail);
    static double cosineOf (double x, double tail);
};
