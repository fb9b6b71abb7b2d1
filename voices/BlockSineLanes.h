// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// BlockSine's algorithm on a vector of lanes: the GNU C Library 2.36's IBM sine in its
// FMA build (sysdeps/x86_64/fpu/multiarch/s_sin-fma.c), part of the IBM Accurate
// Mathematical Library, written by International Business Machines Corp., Copyright (C)
// 2001-2022 Free Software Foundation, Inc., under the GNU Lesser General Public License
// 2.1 or later (see THIRD-PARTY.md).
//
// Every constant, precision, operation order and fused multiply-add below is the C
// library's FMA build; the test is what holds them to it, so change nothing here without
// running it. The files that include this are compiled with -ffp-contract=off
// (CMakeLists.txt): a multiply-add the compiler fused on its own would round once where
// the library rounds twice, so every fusion is written out and no other may happen.

#include "BlockSine.h"
#include "BlockSineConstants.h"

#include <cmath>
#include <cstdint>

#if defined(__AVX2__)
 #include <immintrin.h>
#endif

/** The ways through BlockSine on lanes, each in a file of its own compiled for its
    instruction set (CMakeLists.txt): call one only where the processor has that set.
    Arguments outside the proven range go to the library's sin. */
namespace BlockSineLanes
{
    /** Four lanes with AVX2 and FMA (BlockSineAvx2.cpp). */
    void computeAvx2 (const double* arguments, double* sines, int count);

    /** Eight lanes with AVX-512 F and DQ (BlockSineAvx512.cpp). */
    void computeAvx512 (const double* arguments, double* sines, int count);
}

// All that follows has internal linkage: each file that includes it compiles its own
// copy for its own instruction set, and the linker must never take one file's copy for
// another's. Nothing here may have vague linkage (a plain inline function, or a template
// over public types): a copy compiled for AVX-512 could then run on a processor without.
namespace
{
    /** The algorithm on one vector of lanes. Every lane goes through the reduction, the
        Taylor polynomial and one table lookup with both the sine's and the cosine's
        corrections; each lane then takes its own branch's result.

        `Lanes` (a type of the including file's own unnamed namespace) is an instruction
        set's vector of doubles, `Vector`, with a lane test's result, `Mask`, and
        `width` lanes. Each of its operations is one instruction or the plain equivalent:
        broadcast, zero, add, sub, mul; fmadd a b + c, fmsub a b - c and fnmadd c - a b,
        each rounded once; magnitude, withSignOf (magnitude, sign), negatedWhere (mask,
        v), addedWhere (mask, r, t) (r + t where the mask is set, r elsewhere); select
        (mask, ifSet, ifClear) and selectMask for masks; below a < b, atMost a <= b,
        atLeast a >= b (false where either is NaN); both, either, andNot (a, b) (b where
        not a) on masks; lowBitSet (rounded, bit); tableRows (rounded, sn, ssn, cs, ccs)
        (each lane's row of BlockSine::table from the low 32 bits of `rounded`, turned on
        its side); load, loadFirst (the first `lanes` lanes, the others zero, reading
        nothing beyond them), store (the first `lanes` lanes, writing nothing beyond
        them), storeAligned; laneBits, a mask's lanes as the low bits of a number. */
    template <typename Lanes>
    struct SineLanes
    {
        using Vector = typename Lanes::Vector;
        using Mask = typename Lanes::Mask;

        /** sines[i] = sin (arguments[i]) for i < count. The arrays may be the same. */
        static void compute (const double* arguments, double* sines, int count)
        {
            int i = 0;

            for (; i + Lanes::width <= count; i += Lanes::width)
                storeSines (Lanes::load (arguments + i), sines + i, Lanes::width);

            // The last few in zeroed lanes; the masks touch no memory beyond the arrays.
            if (i < count)
                storeSines (Lanes::loadFirst (arguments + i, count - i), sines + i, count - i);
        }

    private:
        /** The sines of `lanes` arguments from x, the lanes outside the proven range from
            the library. x is kept apart, so the arrays may be the same. */
        __attribute__ ((always_inline)) static void storeSines (Vector x, double* sines, int lanes)
        {
            Mask proven;
            const Vector result = sine (x, proven);
            const unsigned library = ~Lanes::laneBits (proven) & ((1u << lanes) - 1u);

            Lanes::store (sines, result, lanes);

            if (library != 0)
            {
                alignas (sizeof (Vector)) double arguments[Lanes::width];
                Lanes::storeAligned (arguments, x);

                for (int lane = 0; lane < lanes; ++lane)
                    if ((library >> lane) & 1)
                        sines[lane] = std::sin (arguments[lane]);
            }
        }

        /** The sines of a vector of arguments; `proven` marks the lanes whose result is
            the library's. */
        __attribute__ ((always_inline)) static Vector sine (Vector x, Mask& proven)
        {
            using namespace BlockSineConstants;
            const Vector zero = Lanes::zero();
            const Vector magnitude = Lanes::magnitude (x);
            proven = Lanes::both (Lanes::atLeast (x, zero), Lanes::atMost (x, Lanes::broadcast (BlockSine::highestExact)));

            const Mask tiny = Lanes::below (magnitude, Lanes::broadcast (tinyLimit));
            const Mask direct = Lanes::below (magnitude, Lanes::broadcast (sineLimit));
            const Mask nearQuarter = Lanes::andNot (direct, Lanes::below (magnitude, Lanes::broadcast (cosineLimit)));
            const Mask reduced = Lanes::andNot (Lanes::either (direct, nearQuarter), proven);

            // x = n pi/2 + a + da, |a| <= about pi/4.
            const Vector whole = Lanes::broadcast (wholeRounder);
            const Vector rounded = Lanes::fmadd (x, Lanes::broadcast (twoOverPi), whole);
            const Vector n = Lanes::sub (rounded, whole);
            Vector y = Lanes::fnmadd (n, Lanes::broadcast (halfPi1), x);
            y = Lanes::fnmadd (n, Lanes::broadcast (halfPi2), y);
            const Vector head = Lanes::fnmadd (n, Lanes::broadcast (halfPi3), y);
            Vector da = Lanes::fnmadd (n, Lanes::broadcast (halfPi3), Lanes::sub (y, head));
            const Vector a = Lanes::fnmadd (n, Lanes::broadcast (halfPi4), head);
            da = Lanes::add (da, Lanes::fnmadd (n, Lanes::broadcast (halfPi4), Lanes::sub (head, a)));

            // Each lane's kernel argument: x itself, pi/2 - |x| (in two parts), or a + da.
            const Vector z = Lanes::select (direct, x,
                                            Lanes::select (nearQuarter, Lanes::sub (Lanes::broadcast (halfPi), magnitude), a));
            const Vector dz = Lanes::select (direct, zero, Lanes::select (nearQuarter, Lanes::broadcast (halfPiTail), da));
            const Mask useCosine = Lanes::either (nearQuarter, Lanes::both (reduced, Lanes::lowBitSet (rounded, 1)));

            const Vector taylorValue = taylor (z, dz);
            const Vector tableValue = fromTable (z, dz, useCosine);
            const Mask useTaylor = Lanes::andNot (useCosine, Lanes::below (Lanes::magnitude (z), Lanes::broadcast (taylorLimit)));
            Vector value = Lanes::select (useTaylor, taylorValue, tableValue);

            // The quadrant's sign for the reduced, x's sign for cos (pi/2 - |x|).
            const Mask negate = Lanes::both (reduced, Lanes::lowBitSet (rounded, 2));
            value = Lanes::negatedWhere (negate, value);
            value = Lanes::select (nearQuarter, Lanes::withSignOf (value, x), value);
            return Lanes::select (tiny, x, value);
        }

        /** sin (z + dz) for |z| < 0.126: the Taylor polynomial with the tail's first terms. */
        __attribute__ ((always_inline)) static Vector taylor (Vector z, Vector dz)
        {
            using namespace BlockSineConstants;
            const Vector zz = Lanes::mul (z, z);
            Vector p = Lanes::fmadd (zz, Lanes::broadcast (s5), Lanes::broadcast (s4));
            p = Lanes::fmadd (zz, p, Lanes::broadcast (s3));
            p = Lanes::fmadd (zz, p, Lanes::broadcast (s2));
            p = Lanes::fmadd (zz, p, Lanes::broadcast (s1));
            const Vector halfTail = Lanes::mul (dz, Lanes::broadcast (0.5));
            const Vector t = Lanes::fmadd (zz, Lanes::fmsub (p, z, halfTail), dz);
            return Lanes::add (z, t);
        }

        /** sin or cos (z + dz), where useCosine says which, from the table row nearest |z|
            (|z| < 0.8555 in every lane whose result is kept). */
        __attribute__ ((always_inline)) static Vector fromTable (Vector z, Vector dz, Mask useCosine)
        {
            using namespace BlockSineConstants;
            const Vector zero = Lanes::zero();

            // The sine turns the tail's sign for z <= 0, the cosine for z < 0.
            const Mask flip = Lanes::selectMask (useCosine, Lanes::below (z, zero), Lanes::atMost (z, zero));
            const Vector tail = Lanes::negatedWhere (flip, dz);

            const Vector magnitude = Lanes::magnitude (z);
            const Vector rounder = Lanes::broadcast (rowRounder);
            const Vector rounded = Lanes::add (magnitude, rounder);
            Vector r = Lanes::sub (magnitude, Lanes::sub (rounded, rounder));
            r = Lanes::addedWhere (useCosine, r, tail);

            Vector sn, ssn, cs, ccs;
            Lanes::tableRows (rounded, sn, ssn, cs, ccs);

            const Vector rr = Lanes::mul (r, r);
            const Vector rrr = Lanes::mul (r, rr);
            const Vector sinePolynomial = Lanes::fmadd (rr, Lanes::broadcast (sn5), Lanes::broadcast (sn3));
            Vector cosinePolynomial = Lanes::fmadd (rr, Lanes::broadcast (cs6), Lanes::broadcast (cs4));
            cosinePolynomial = Lanes::fmadd (rr, cosinePolynomial, Lanes::broadcast (cs2));
            const Vector versine = Lanes::mul (rr, cosinePolynomial);

            // The sine: sn + ((ssn + s ccs - sn c) + cs s), its sign z's.
            const Vector sineS = Lanes::add (r, Lanes::fmadd (rrr, sinePolynomial, tail));
            const Vector sineC = Lanes::fmadd (r, tail, versine);
            Vector sineCorrection = Lanes::fmadd (sineS, ccs, ssn);
            sineCorrection = Lanes::fnmadd (sineC, sn, sineCorrection);
            sineCorrection = Lanes::fmadd (sineS, cs, sineCorrection);
            const Vector sine = Lanes::withSignOf (Lanes::add (sn, sineCorrection), z);

            // The cosine: cs + ((ccs - s ssn - cs c) - sn s).
            const Vector cosineS = Lanes::fmadd (rrr, sinePolynomial, r);
            Vector cosineCorrection = Lanes::fnmadd (cosineS, ssn, ccs);
            cosineCorrection = Lanes::fnmadd (versine, cs, cosineCorrection);
            cosineCorrection = Lanes::fnmadd (cosineS, sn, cosineCorrection);
            const Vector cosine = Lanes::add (cs, cosineCorrection);

            return Lanes::select (useCosine, cosine, sine);
        }
    };

#if defined(__AVX2__)
    /** Four table rows turned on their side: the heads and tails of sin and cos of the
        rows given. A row is four doubles: each lane's row in one load, then turned on
        its side, which is quicker than four gathers. */
    inline void fourRowsOnTheirSide (const std::int64_t* rows, __m256d& sn, __m256d& ssn, __m256d& cs, __m256d& ccs)
    {
        const double* const entries = &BlockSine::table[0].sine;
        const __m256d row0 = _mm256_loadu_pd (entries + 4 * rows[0]);
        const __m256d row1 = _mm256_loadu_pd (entries + 4 * rows[1]);
        const __m256d row2 = _mm256_loadu_pd (entries + 4 * rows[2]);
        const __m256d row3 = _mm256_loadu_pd (entries + 4 * rows[3]);
        const __m256d heads01 = _mm256_unpacklo_pd (row0, row1), tails01 = _mm256_unpackhi_pd (row0, row1);
        const __m256d heads23 = _mm256_unpacklo_pd (row2, row3), tails23 = _mm256_unpackhi_pd (row2, row3);
        sn = _mm256_permute2f128_pd (heads01, heads23, 0x20);
        cs = _mm256_permute2f128_pd (heads01, heads23, 0x31);
        ssn = _mm256_permute2f128_pd (tails01, tails23, 0x20);
        ccs = _mm256_permute2f128_pd (tails01, tails23, 0x31);
    }
#endif
}
