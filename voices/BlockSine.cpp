#include "BlockSine.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
 #include <immintrin.h>
#endif

// The algorithm, its constants and the table come from the GNU C Library 2.36: the IBM
// Accurate Mathematical Library, written by International Business Machines Corp.,
// Copyright (C) 2001-2022 Free Software Foundation, Inc., under the GNU Lesser General
// Public License 2.1 or later (see THIRD-PARTY.md).
//
// Every constant, precision, operation order and fused multiply-add below is the C
// library's FMA build; the test is what holds them to it, so change nothing here without
// running it. This file is compiled with -ffp-contract=off (CMakeLists.txt): a
// multiply-add the compiler fused on its own would round once where the library rounds
// twice, so every fusion is written out and no other may happen.
namespace
{
    // The branches, by |x|. The library compares the upper 32 bits of |x| with these;
    // their lower 32 bits are zero, so comparing the values is the same test.
    constexpr double tinyLimit = 0x1p-26;                 // sin x rounds to x below
    constexpr double sineLimit = 0x1.b6p-1;               // 0.85546875: the table's sine below
    constexpr double cosineLimit = 0x1.368fdp+1;          // about 2.426265: cos (pi/2 - |x|) below
    constexpr double taylorLimit = 0x1.020c49ba5e354p-3;  // 0.126: the Taylor polynomial below

    // The Taylor polynomial's coefficients, close to -1/3!, 1/5!, -1/7!, 1/9!, -1/11!.
    constexpr double s1 = -0x1.5555555555555p-3, s2 = 0x1.1111111110ecep-7, s3 = -0x1.a01a019db08b8p-13,
                     s4 = 0x1.71de27b9a7ed9p-19, s5 = -0x1.addffc2fcdf59p-26;

    // Beside the table: sin r = r + r^3 (sn3 + r^2 sn5), cos r = 1 - r^2 (cs2 + ...).
    constexpr double sn3 = -0x1.5555555555515p-3, sn5 = 0x1.11110e829872fp-7;
    constexpr double cs2 = 0x1p-1, cs4 = -0x1.5555555555535p-5, cs6 = 0x1.6c16bedd9e239p-10;

    // Added to a value below 128 this leaves it rounded to a multiple of 1/128, the
    // multiple itself in the low bits: the table row.
    constexpr double rowRounder = 0x1.8p+45;

    // pi/2 as two doubles.
    constexpr double halfPi = 0x1.921fb54442d18p+0, halfPiTail = 0x1.1a62633145c07p-54;

    // The reduction by whole quarter turns: 2/pi, a rounder that leaves the nearest whole
    // number in the low bits, and pi/2 in four parts (the first two short enough that
    // their products with the quarter count are exact).
    constexpr double twoOverPi = 0x1.45f306dc9c883p-1, wholeRounder = 0x1.8p+52;
    constexpr double halfPi1 = 0x1.921fb58000000p+0, halfPi2 = -0x1.dde973c000000p-27,
                     halfPi3 = -0x1.cb3b398000000p-55, halfPi4 = -0x1.d747f23e32ed7p-83;

    constexpr std::uint32_t roundingBits = 0x6000;   // MXCSR: anything but to-nearest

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
    //==========================================================================
    // The same algorithm on four lanes. Every lane goes through the reduction, the
    // Taylor polynomial and one table lookup with both the sine's and the cosine's
    // corrections; each lane then takes its own branch's result.
#define KAV_AVX2_FMA __attribute__ ((target ("avx2,fma")))
#define KAV_AVX2_FMA_INLINE __attribute__ ((target ("avx2,fma"), always_inline)) inline

    KAV_AVX2_FMA_INLINE __m256d select (__m256d mask, __m256d ifSet, __m256d ifClear)
    {
        return _mm256_blendv_pd (ifClear, ifSet, mask);
    }

    KAV_AVX2_FMA_INLINE __m256d withSignOf (__m256d magnitude, __m256d sign)
    {
        const __m256d signBit = _mm256_set1_pd (-0.0);
        return _mm256_or_pd (_mm256_andnot_pd (signBit, magnitude), _mm256_and_pd (signBit, sign));
    }

    KAV_AVX2_FMA_INLINE __m256d lowBitSet (__m256d rounded, std::int64_t bit)
    {
        const __m256i mask = _mm256_set1_epi64x (bit);
        const __m256i bits = _mm256_and_si256 (_mm256_castpd_si256 (rounded), mask);
        return _mm256_castsi256_pd (_mm256_cmpeq_epi64 (bits, mask));
    }

    /** sin (z + dz) for |z| < 0.126: the Taylor polynomial with the tail's first terms. */
    KAV_AVX2_FMA_INLINE __m256d taylorLanes (__m256d z, __m256d dz)
    {
        const __m256d zz = _mm256_mul_pd (z, z);
        __m256d p = _mm256_fmadd_pd (zz, _mm256_set1_pd (s5), _mm256_set1_pd (s4));
        p = _mm256_fmadd_pd (zz, p, _mm256_set1_pd (s3));
        p = _mm256_fmadd_pd (zz, p, _mm256_set1_pd (s2));
        p = _mm256_fmadd_pd (zz, p, _mm256_set1_pd (s1));
        const __m256d halfTail = _mm256_mul_pd (dz, _mm256_set1_pd (0.5));
        const __m256d t = _mm256_fmadd_pd (zz, _mm256_fmsub_pd (p, z, halfTail), dz);
        return _mm256_add_pd (z, t);
    }

    /** Four lanes' table rows turned on their side: heads and tails of sin and cos. */
    KAV_AVX2_FMA_INLINE void loadRows (const std::int64_t* rows, __m256d& sn, __m256d& ssn, __m256d& cs, __m256d& ccs)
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

    /** sin or cos (z + dz), where useCosine says which, from the table row nearest |z|
        (|z| < 0.8555 in every lane whose result is kept). */
    KAV_AVX2_FMA_INLINE __m256d tableLanes (__m256d z, __m256d dz, __m256d useCosine)
    {
        const __m256d zero = _mm256_setzero_pd();
        const __m256d signBit = _mm256_set1_pd (-0.0);

        // The sine turns the tail's sign for z <= 0, the cosine for z < 0.
        const __m256d flip = select (useCosine, _mm256_cmp_pd (z, zero, _CMP_LT_OQ), _mm256_cmp_pd (z, zero, _CMP_LE_OQ));
        const __m256d tail = _mm256_xor_pd (dz, _mm256_and_pd (flip, signBit));

        const __m256d magnitude = _mm256_andnot_pd (signBit, z);
        const __m256d rounder = _mm256_set1_pd (rowRounder);
        const __m256d rounded = _mm256_add_pd (magnitude, rounder);
        __m256d r = _mm256_sub_pd (magnitude, _mm256_sub_pd (rounded, rounder));
        r = select (useCosine, _mm256_add_pd (r, tail), r);

        // The row in the low 32 bits; bounded, for the lanes whose result is dropped.
        __m256i row = _mm256_and_si256 (_mm256_castpd_si256 (rounded), _mm256_set1_epi64x (0xffffffff));
        row = _mm256_min_epu32 (row, _mm256_set1_epi64x (BlockSine::tableRows - 1));
        // A row is four doubles: each lane's row in one load, then turned on its side,
        // which is quicker than four gathers.
        alignas (32) std::int64_t rows[4];
        _mm256_store_si256 ((__m256i*) rows, row);
        __m256d sn, ssn, cs, ccs;
        loadRows (rows, sn, ssn, cs, ccs);

        const __m256d rr = _mm256_mul_pd (r, r);
        const __m256d rrr = _mm256_mul_pd (r, rr);
        const __m256d sinePolynomial = _mm256_fmadd_pd (rr, _mm256_set1_pd (sn5), _mm256_set1_pd (sn3));
        __m256d cosinePolynomial = _mm256_fmadd_pd (rr, _mm256_set1_pd (cs6), _mm256_set1_pd (cs4));
        cosinePolynomial = _mm256_fmadd_pd (rr, cosinePolynomial, _mm256_set1_pd (cs2));
        const __m256d versine = _mm256_mul_pd (rr, cosinePolynomial);

        // The sine: sn + ((ssn + s ccs - sn c) + cs s), its sign z's.
        const __m256d sineS = _mm256_add_pd (r, _mm256_fmadd_pd (rrr, sinePolynomial, tail));
        const __m256d sineC = _mm256_fmadd_pd (r, tail, versine);
        __m256d sineCorrection = _mm256_fmadd_pd (sineS, ccs, ssn);
        sineCorrection = _mm256_fnmadd_pd (sineC, sn, sineCorrection);
        sineCorrection = _mm256_fmadd_pd (sineS, cs, sineCorrection);
        const __m256d sine = withSignOf (_mm256_add_pd (sn, sineCorrection), z);

        // The cosine: cs + ((ccs - s ssn - cs c) - sn s).
        const __m256d cosineS = _mm256_fmadd_pd (rrr, sinePolynomial, r);
        __m256d cosineCorrection = _mm256_fnmadd_pd (cosineS, ssn, ccs);
        cosineCorrection = _mm256_fnmadd_pd (versine, cs, cosineCorrection);
        cosineCorrection = _mm256_fnmadd_pd (cosineS, sn, cosineCorrection);
        const __m256d cosine = _mm256_add_pd (cs, cosineCorrection);

        return select (useCosine, cosine, sine);
    }

    /** The sines of four arguments; `proven` marks the lanes whose result is the library's. */
    KAV_AVX2_FMA_INLINE __m256d sineLanes (__m256d x, __m256d& proven)
    {
        const __m256d zero = _mm256_setzero_pd();
        const __m256d magnitude = _mm256_andnot_pd (_mm256_set1_pd (-0.0), x);
        proven = _mm256_and_pd (_mm256_cmp_pd (x, zero, _CMP_GE_OQ),
                                _mm256_cmp_pd (x, _mm256_set1_pd (BlockSine::highestExact), _CMP_LE_OQ));

        const __m256d tiny = _mm256_cmp_pd (magnitude, _mm256_set1_pd (tinyLimit), _CMP_LT_OQ);
        const __m256d direct = _mm256_cmp_pd (magnitude, _mm256_set1_pd (sineLimit), _CMP_LT_OQ);
        const __m256d nearQuarter = _mm256_andnot_pd (direct, _mm256_cmp_pd (magnitude, _mm256_set1_pd (cosineLimit), _CMP_LT_OQ));
        const __m256d reduced = _mm256_andnot_pd (_mm256_or_pd (direct, nearQuarter), proven);

        // x = n pi/2 + a + da, |a| <= about pi/4.
        const __m256d whole = _mm256_set1_pd (wholeRounder);
        const __m256d rounded = _mm256_fmadd_pd (x, _mm256_set1_pd (twoOverPi), whole);
        const __m256d n = _mm256_sub_pd (rounded, whole);
        __m256d y = _mm256_fnmadd_pd (n, _mm256_set1_pd (halfPi1), x);
        y = _mm256_fnmadd_pd (n, _mm256_set1_pd (halfPi2), y);
        const __m256d head = _mm256_fnmadd_pd (n, _mm256_set1_pd (halfPi3), y);
        __m256d da = _mm256_fnmadd_pd (n, _mm256_set1_pd (halfPi3), _mm256_sub_pd (y, head));
        const __m256d a = _mm256_fnmadd_pd (n, _mm256_set1_pd (halfPi4), head);
        da = _mm256_add_pd (da, _mm256_fnmadd_pd (n, _mm256_set1_pd (halfPi4), _mm256_sub_pd (head, a)));

        // Each lane's kernel argument: x itself, pi/2 - |x| (in two parts), or a + da.
        const __m256d z = select (direct, x, select (nearQuarter, _mm256_sub_pd (_mm256_set1_pd (halfPi), magnitude), a));
        const __m256d dz = select (direct, zero, select (nearQuarter, _mm256_set1_pd (halfPiTail), da));
        const __m256d useCosine = _mm256_or_pd (nearQuarter, _mm256_and_pd (reduced, lowBitSet (rounded, 1)));

        const __m256d taylor = taylorLanes (z, dz);
        const __m256d fromTable = tableLanes (z, dz, useCosine);
        const __m256d useTaylor = _mm256_andnot_pd (useCosine, _mm256_cmp_pd (_mm256_andnot_pd (_mm256_set1_pd (-0.0), z),
                                                                             _mm256_set1_pd (taylorLimit), _CMP_LT_OQ));
        __m256d value = select (useTaylor, taylor, fromTable);

        // The quadrant's sign for the reduced, x's sign for cos (pi/2 - |x|).
        const __m256d negate = _mm256_and_pd (reduced, lowBitSet (rounded, 2));
        value = _mm256_xor_pd (value, _mm256_and_pd (negate, _mm256_set1_pd (-0.0)));
        value = select (nearQuarter, withSignOf (value, x), value);
        return select (tiny, x, value);
    }

    /** The sines of `lanes` arguments (up to four) from x, the lanes outside the proven
        range from the library. x is kept apart, so the arrays may be the same. */
    KAV_AVX2_FMA_INLINE void storeSines (__m256d x, double* sines, int lanes)
    {
        __m256d proven;
        const __m256d result = sineLanes (x, proven);
        const int library = ~_mm256_movemask_pd (proven) & ((1 << lanes) - 1);

        if (lanes == 4)
            _mm256_storeu_pd (sines, result);
        else
            _mm256_maskstore_pd (sines, _mm256_cmpgt_epi64 (_mm256_set1_epi64x (lanes), _mm256_setr_epi64x (0, 1, 2, 3)),
                                 result);

        if (library != 0)
        {
            alignas (32) double arguments[4];
            _mm256_store_pd (arguments, x);

            for (int lane = 0; lane < lanes; ++lane)
                if ((library >> lane) & 1)
                    sines[lane] = std::sin (arguments[lane]);
        }
    }

    KAV_AVX2_FMA void computeAvx2 (const double* arguments, double* sines, int count)
    {
        int i = 0;

        for (; i + 4 <= count; i += 4)
            storeSines (_mm256_loadu_pd (arguments + i), sines + i, 4);

        if (i < count)
        {
            // The last one to three in zero-padded lanes; the masks touch no memory
            // beyond the arrays.
            const __m256i present = _mm256_cmpgt_epi64 (_mm256_set1_epi64x (count - i), _mm256_setr_epi64x (0, 1, 2, 3));
            storeSines (_mm256_maskload_pd (arguments + i, present), sines + i, count - i);
        }
    }

    //==========================================================================
    // The same on eight lanes with AVX-512, a lane mask for each test instead of a mask
    // vector; the same operations in the same order, so the same results.
#define KAV_AVX512 __attribute__ ((target ("avx512f,avx512dq,avx2,fma")))
#define KAV_AVX512_INLINE __attribute__ ((target ("avx512f,avx512dq,avx2,fma"), always_inline)) inline

    KAV_AVX512_INLINE __m512d select (__mmask8 mask, __m512d ifSet, __m512d ifClear)
    {
        return _mm512_mask_blend_pd (mask, ifClear, ifSet);
    }

    KAV_AVX512_INLINE __m512d withSignOf (__m512d magnitude, __m512d sign)
    {
        const __m512d signBit = _mm512_set1_pd (-0.0);
        return _mm512_or_pd (_mm512_andnot_pd (signBit, magnitude), _mm512_and_pd (signBit, sign));
    }

    KAV_AVX512_INLINE __mmask8 lowBitSet (__m512d rounded, std::int64_t bit)
    {
        return _mm512_test_epi64_mask (_mm512_castpd_si512 (rounded), _mm512_set1_epi64 (bit));
    }

    KAV_AVX512_INLINE __mmask8 below (__m512d a, double limit)
    {
        return _mm512_cmp_pd_mask (a, _mm512_set1_pd (limit), _CMP_LT_OQ);
    }

    KAV_AVX512_INLINE __m512d taylorLanes (__m512d z, __m512d dz)
    {
        const __m512d zz = _mm512_mul_pd (z, z);
        __m512d p = _mm512_fmadd_pd (zz, _mm512_set1_pd (s5), _mm512_set1_pd (s4));
        p = _mm512_fmadd_pd (zz, p, _mm512_set1_pd (s3));
        p = _mm512_fmadd_pd (zz, p, _mm512_set1_pd (s2));
        p = _mm512_fmadd_pd (zz, p, _mm512_set1_pd (s1));
        const __m512d halfTail = _mm512_mul_pd (dz, _mm512_set1_pd (0.5));
        const __m512d t = _mm512_fmadd_pd (zz, _mm512_fmsub_pd (p, z, halfTail), dz);
        return _mm512_add_pd (z, t);
    }

    // The masked forms, given every source, where GCC 12 would warn of the undefined
    // source inside the plain ones.
    constexpr __mmask8 allLanes = 0xff;

    KAV_AVX512_INLINE __m512d joined (__m256d low, __m256d high)
    {
        const __m512d zero = _mm512_setzero_pd();
        const __m512d widened = _mm512_mask_insertf64x4 (zero, allLanes, zero, low, 0);
        return _mm512_mask_insertf64x4 (widened, allLanes, widened, high, 1);
    }

    KAV_AVX512_INLINE __m512d tableLanes (__m512d z, __m512d dz, __mmask8 useCosine)
    {
        const __m512d zero = _mm512_setzero_pd();
        const __m512d signBit = _mm512_set1_pd (-0.0);

        const __mmask8 flip = (__mmask8) ((useCosine & _mm512_cmp_pd_mask (z, zero, _CMP_LT_OQ))
                                          | (~useCosine & _mm512_cmp_pd_mask (z, zero, _CMP_LE_OQ)));
        const __m512d tail = _mm512_mask_xor_pd (dz, flip, dz, signBit);

        const __m512d magnitude = _mm512_andnot_pd (signBit, z);
        const __m512d rounder = _mm512_set1_pd (rowRounder);
        const __m512d rounded = _mm512_add_pd (magnitude, rounder);
        __m512d r = _mm512_sub_pd (magnitude, _mm512_sub_pd (rounded, rounder));
        r = _mm512_mask_add_pd (r, useCosine, r, tail);

        __m512i row = _mm512_and_si512 (_mm512_castpd_si512 (rounded), _mm512_set1_epi64 (0xffffffff));
        row = _mm512_mask_min_epu64 (row, allLanes, row, _mm512_set1_epi64 (BlockSine::tableRows - 1));
        alignas (64) std::int64_t rows[8];
        _mm512_store_si512 ((__m512i*) rows, row);
        __m256d sn0, ssn0, cs0, ccs0, sn1, ssn1, cs1, ccs1;
        loadRows (rows, sn0, ssn0, cs0, ccs0);
        loadRows (rows + 4, sn1, ssn1, cs1, ccs1);
        const __m512d sn = joined (sn0, sn1), ssn = joined (ssn0, ssn1), cs = joined (cs0, cs1), ccs = joined (ccs0, ccs1);

        const __m512d rr = _mm512_mul_pd (r, r);
        const __m512d rrr = _mm512_mul_pd (r, rr);
        const __m512d sinePolynomial = _mm512_fmadd_pd (rr, _mm512_set1_pd (sn5), _mm512_set1_pd (sn3));
        __m512d cosinePolynomial = _mm512_fmadd_pd (rr, _mm512_set1_pd (cs6), _mm512_set1_pd (cs4));
        cosinePolynomial = _mm512_fmadd_pd (rr, cosinePolynomial, _mm512_set1_pd (cs2));
        const __m512d versine = _mm512_mul_pd (rr, cosinePolynomial);

        const __m512d sineS = _mm512_add_pd (r, _mm512_fmadd_pd (rrr, sinePolynomial, tail));
        const __m512d sineC = _mm512_fmadd_pd (r, tail, versine);
        __m512d sineCorrection = _mm512_fmadd_pd (sineS, ccs, ssn);
        sineCorrection = _mm512_fnmadd_pd (sineC, sn, sineCorrection);
        sineCorrection = _mm512_fmadd_pd (sineS, cs, sineCorrection);
        const __m512d sine = withSignOf (_mm512_add_pd (sn, sineCorrection), z);

        const __m512d cosineS = _mm512_fmadd_pd (rrr, sinePolynomial, r);
        __m512d cosineCorrection = _mm512_fnmadd_pd (cosineS, ssn, ccs);
        cosineCorrection = _mm512_fnmadd_pd (versine, cs, cosineCorrection);
        cosineCorrection = _mm512_fnmadd_pd (cosineS, sn, cosineCorrection);
        const __m512d cosine = _mm512_add_pd (cs, cosineCorrection);

        return select (useCosine, cosine, sine);
    }

    KAV_AVX512_INLINE __m512d sineLanes (__m512d x, __mmask8& proven)
    {
        const __m512d magnitude = _mm512_andnot_pd (_mm512_set1_pd (-0.0), x);
        proven = (__mmask8) (_mm512_cmp_pd_mask (x, _mm512_setzero_pd(), _CMP_GE_OQ)
                             & _mm512_cmp_pd_mask (x, _mm512_set1_pd (BlockSine::highestExact), _CMP_LE_OQ));

        const __mmask8 tiny = below (magnitude, tinyLimit);
        const __mmask8 direct = below (magnitude, sineLimit);
        const __mmask8 nearQuarter = (__mmask8) (~direct & below (magnitude, cosineLimit));
        const __mmask8 reduced = (__mmask8) (~(direct | nearQuarter) & proven);

        const __m512d whole = _mm512_set1_pd (wholeRounder);
        const __m512d rounded = _mm512_fmadd_pd (x, _mm512_set1_pd (twoOverPi), whole);
        const __m512d n = _mm512_sub_pd (rounded, whole);
        __m512d y = _mm512_fnmadd_pd (n, _mm512_set1_pd (halfPi1), x);
        y = _mm512_fnmadd_pd (n, _mm512_set1_pd (halfPi2), y);
        const __m512d head = _mm512_fnmadd_pd (n, _mm512_set1_pd (halfPi3), y);
        __m512d da = _mm512_fnmadd_pd (n, _mm512_set1_pd (halfPi3), _mm512_sub_pd (y, head));
        const __m512d a = _mm512_fnmadd_pd (n, _mm512_set1_pd (halfPi4), head);
        da = _mm512_add_pd (da, _mm512_fnmadd_pd (n, _mm512_set1_pd (halfPi4), _mm512_sub_pd (head, a)));

        const __m512d z = select (direct, x, select (nearQuarter, _mm512_sub_pd (_mm512_set1_pd (halfPi), magnitude), a));
        const __m512d dz = select (direct, _mm512_setzero_pd(), select (nearQuarter, _mm512_set1_pd (halfPiTail), da));
        const __mmask8 useCosine = (__mmask8) (nearQuarter | (reduced & lowBitSet (rounded, 1)));

        const __m512d taylor = taylorLanes (z, dz);
        const __m512d fromTable = tableLanes (z, dz, useCosine);
        const __mmask8 useTaylor = (__mmask8) (~useCosine & below (_mm512_andnot_pd (_mm512_set1_pd (-0.0), z), taylorLimit));
        __m512d value = select (useTaylor, taylor, fromTable);

        const __mmask8 negate = (__mmask8) (reduced & lowBitSet (rounded, 2));
        value = _mm512_mask_xor_pd (value, negate, value, _mm512_set1_pd (-0.0));
        value = select (nearQuarter, withSignOf (value, x), value);
        return select (tiny, x, value);
    }

    KAV_AVX512_INLINE void storeSines (__m512d x, double* sines, int lanes)
    {
        __mmask8 proven;
        const __m512d result = sineLanes (x, proven);
        const __mmask8 present = (__mmask8) ((1u << lanes) - 1u);
        const unsigned library = (unsigned) (~proven & present);

        _mm512_mask_storeu_pd (sines, present, result);

        if (library != 0)
        {
            alignas (64) double arguments[8];
            _mm512_store_pd (arguments, x);

            for (int lane = 0; lane < lanes; ++lane)
                if ((library >> lane) & 1)
                    sines[lane] = std::sin (arguments[lane]);
        }
    }

    KAV_AVX512 void computeAvx512 (const double* arguments, double* sines, int count)
    {
        int i = 0;

        for (; i + 8 <= count; i += 8)
            storeSines (_mm512_loadu_pd (arguments + i), sines + i, 8);

        if (i < count)
        {
            // The last one to seven in zeroed lanes; the masks touch no memory beyond the
            // arrays.
            const __mmask8 present = (__mmask8) ((1u << (count - i)) - 1u);
            storeSines (_mm512_maskz_loadu_pd (present, arguments + i), sines + i, count - i);
        }
    }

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
// The library's table of sin and cos at i/128, as its own values: the heads are the
// nearest doubles, the tails hold the rest to within 2^-107, but 22 of them are not the
// nearest double to it, and their last bits change a result far too rarely for any test
// to show; so these are the library's values, read from it, not a fresh computation.
// BlockSineTest checks every row against a series of its own.
const BlockSine::TableRow BlockSine::table[BlockSine::tableRows] = {
        { 0.0, 0.0, 0x1p+0, 0.0 },
        { 0x1.fffeaaaaeeeefp-8, -0x1.e45e2ec67b77cp-62, 0x1.fffc000155552p-1, 0x1.f4a01a0196daep-55 },
        { 0x1.fffaaaaeeeed5p-7, -0x1.2ab639a9f0777p-63, 0x1.fff000155549fp-1, 0x1.28a28a03a5ef3p-55 },
        { 0x1.7ff7001033255p-6, 0x1.efe2b51527336p-64, 0x1.ffdc006bff7e6p-1, 0x1.ae6dae86977bdp-55 },
        { 0x1.ffeaaaeeee86fp-6, -0x1.cd406fb224ae2p-60, 0x1.ffc00155527d3p-1, -0x1.3b54492d89b5bp-55 },
        { 0x1.3feb2b12d45d5p-5, 0x1.4ec54203d1c11p-60, 0x1.ff9c03414a7bap-1, 0x1.991f4be6c59bfp-57 },
        { 0x1.7fdc01032fba9p-5, -0x1.599bdf46e997ap-59, 0x1.ff7006bfdf99fp-1, -0x1.8b3b560648d5fp-56 },
        { 0x1.bfc6d78586dacp-5, 0x1.8e4fd03dbf236p-62, 0x1.ff3c0c8103a31p-1, 0x1.4856dbddc0e66p-56 },
        { 0x1.ffaaaeeed4edbp-5, -0x1.2d16d32684b69p-59, 0x1.ff0015549f4d3p-1, 0x1.328387b99426fp-55 },
        { 0x1.1fc343d808befp-4, -0x1.f3d32e6f3be4fp-58, 0x1.febc222a8ef9fp-1, 0x1.7934934f54c77p-58 },
        { 0x1.3facb12d1755bp-4, -0x1.921915299468cp-58, 0x1.fe7034129ef6fp-1, -0x1.cbf4337c96f97p-57 },
        { 0x1.5f911fd10b737p-4, -0x1.0184f02be9102p-58, 0x1.fe1c4c3c873ebp-1, -0x1.5a9c9057c4a02p-60 },
        { 0x1.7f701032550e4p-4, 0x1.afc2d1800501ap-60, 0x1.fdc06bf7e6b9bp-1, 0x1.31902b535f8dbp-55 },
        { 0x1.9f4902d55d1f9p-4, 0x1.2696d7eac1dc1p-58, 0x1.fd5c94b43e000p-1, -0x1.2e768cb4f92f9p-57 },
        { 0x1.bf1b78568391dp-4, 0x1.e91841dea4cc8p-58, 0x1.fcf0c800e99b1p-1, 0x1.ea3d786d186acp-57 },
        { 0x1.dee6f16c1cce6p-4, -0x1.50f8e2fb71673p-59, 0x1.fc7d078d1bc88p-1, 0x1.075d2447db685p-55 },
        { 0x1.feaaeee86ee36p-4, -0x1.afcb2bcc6f03bp-59, 0x1.fc015527d5bd3p-1, 0x1.b68f35094efb8p-55 },
        { 0x1.0f3378ddd71d1p-3, 0x1.d8468724f0f9ep-57, 0x1.fb7db2bfe0695p-1, 0x1.21dadf4f65ab1p-55 },
        { 0x1.1f0d3d7afceafp-3, -0x1.6ef95099769a5p-57, 0x1.faf22263c4bd3p-1, -0x1.52ace133a2769p-58 },
        { 0x1.2ee285e4ab88fp-3, -0x1.e4d0f05dee058p-57, 0x1.fa5ea641c36f2p-1, 0x1.04da6ed17cc7cp-59 },
        { 0x1.3eb312c5d66cbp-3, 0x1.47d666b66cb91p-57, 0x1.f9c340a7cc428p-1, 0x1.c5b6b063b7462p-55 },
        { 0x1.4e7ea4dc5f27bp-3, 0x1.949db2ac072fcp-58, 0x1.f91ff40374d01p-1, -0x1.7d03f4d3a9e4cp-57 },
        { 0x1.5e44fcfa126f3p-3, -0x1.6f443063f89b6p-57, 0x1.f874c2e1eecf6p-1, -0x1.c6514e1332b16p-55 },
        { 0x1.6e05dc05a4d4cp-3, -0x1.32c5c8b81c940p-66, 0x1.f7c1afeffde24p-1, -0x1.8f55bc47540b1p-56 },
        { 0x1.7dc102fbaf2b5p-3, 0x1.5ab50e23c97c3p-59, 0x1.f706bdf9ece1cp-1, -0x1.698c80c36dcb4p-55 },
        { 0x1.8d7632efaa944p-3, -0x1.20fa262cbb953p-57, 0x1.f643efeb82acdp-1, 0x1.6b00ac1fe28acp-56 },
        { 0x1.9d252d0cec312p-3, 0x1.9c43d80b1137dp-58, 0x1.f57948cff6797p-1, 0x1.e3a0d3e03b1d5p-57 },
        { 0x1.accdb297a0765p-3, -0x1.9883b57d6cdebp-58, 0x1.f4a6cbd1e3a79p-1, 0x1.13df0edaebb57p-55 },
        { 0x1.bc6f84edc6199p-3, 0x1.9c1a56a7b0cabp-57, 0x1.f3cc7c3b3d16ep-1, -0x1.21a3ad28a3494p-57 },
        { 0x1.cc0a6588289a3p-3, -0x1.868d09bc87c6bp-57, 0x1.f2ea5d753ffedp-1, 0x1.cc4215f56d583p-55 },
        { 0x1.db9e15fb5a5d0p-3, -0x1.32e20d6cc6fc2p-57, 0x1.f20073086649fp-1, 0x1.b940416c1984bp-56 },
        { 0x1.eb2a57f8ae5a3p-3, -0x1.0be06af572cebp-57, 0x1.f10ec09c5873bp-1, 0x1.d9072762c1283p-55 },
        { 0x1.faaeed4f31577p-3, -0x1.15d88508e32b8p-57, 0x1.f01549f7deea1p-1, 0x1.d3c1e99e5cafdp-55 },
        { 0x1.0515cbf65155cp-2, -0x1.9b8c29dfd8ec8p-56, 0x1.ef141300d2f26p-1, -0x1.2aa1b08ded372p-55 },
        { 0x1.0cd00cef36436p-2, -0x1.9fb0a0c93e2b5p-56, 0x1.ee0b1fbc0f11cp-1, -0x1.bfd2380bbc3b1p-59 },
        { 0x1.14861aa94ddebp-2, -0x1.be881b5b615a4p-57, 0x1.ecfa744d5efa1p-1, -0x1.56d0a4af541d0p-58 },
        { 0x1.1c37d64c6b876p-2, 0x1.46076fe0dcff5p-56, 0x1.ebe214f76efa8p-1, -0x1.02f9f12ba543ep-55 },
        { 0x1.23e52111aaf36p-2, -0x1.4f080334eff18p-56, 0x1.eac2061bbaf4fp-1, 0x1.2c1d53e94658dp-57 },
        { 0x1.2b8ddc43eb49fp-2, 0x1.1553899f2d807p-57, 0x1.e99a4c3a7cd83p-1, -0x1.2264b1bc53ce8p-55 },
        { 0x1.3331e94049f87p-2, 0x1.e0cb6b40c302cp-56, 0x1.e86aebf29a9edp-1, 0x1.9397afdbb58a7p-55 },
        { 0x1.3ad129769d3d8p-2, 0x1.03d5504878398p-63, 0x1.e733ea0193d40p-1, -0x1.6428b3546ce13p-55 },
        { 0x1.426b7e69ee697p-2, -0x1.f09c75705c59fp-56, 0x1.e5f54b436e9d0p-1, 0x1.7eb0fd02fc8bcp-55 },
        { 0x1.4a00c9b0f3d20p-2, 0x1.823ba6bb08eadp-56, 0x1.e4af14b2a449cp-1, -0x1.68ca02e8a6833p-55 },
        { 0x1.5190ecf68a77ap-2, 0x1.b357155eef0f3p-56, 0x1.e3614b680d6a5p-1, -0x1.27793aa015237p-56 },
        { 0x1.591bc9fa2f597p-2, 0x1.7c74bac3fe0cbp-57, 0x1.e20bf49acd6c1p-1, -0x1.660aec7ef636cp-58 },
        { 0x1.60a1429078775p-2, 0x1.b1fd80ba89133p-58, 0x1.e0af15a03dbcep-1, 0x1.fe8e702771ae6p-58 },
        { 0x1.682138a38d7f7p-2, -0x1.d889202444aadp-56, 0x1.df4ab3ebd875ep-1, -0x1.e2d8a7e6736c4p-55 },
        { 0x1.6f9b8e33a0255p-2, 0x1.42bc14ee9da0dp-56, 0x1.ddded50f228d6p-1, -0x1.e80c8d42ba2bfp-57 },
        { 0x1.7710255764214p-2, -0x1.6ead7314bb6cep-57, 0x1.dc6b7eb995912p-1, 0x1.4b364776dcd35p-58 },
        { 0x1.7e7ee03c86d4ep-2, -0x1.b63bcdabf5af2p-56, 0x1.daf0b6b888e83p-1, 0x1.a249e2b5e5ceap-55 },
        { 0x1.85e7a12826949p-2, 0x1.8a40e9b5face0p-56, 0x1.d96e82f71a9dcp-1, 0x1.ff61bd5d2039dp-55 },
        { 0x1.8d4a4a774992fp-2, 0x1.44a02ea766326p-56, 0x1.d7e4e97e17b4ap-1, -0x1.3b770352bed94p-57 },
        { 0x1.94a6be9f546c5p-2, -0x1.69ce13e683f58p-56, 0x1.d653f073e4040p-1, -0x1.76236434bec37p-55 },
        { 0x1.9bfce02e80510p-2, 0x1.09e39a320b0a4p-56, 0x1.d4bb9e1c619e0p-1, 0x1.f34bb77858f61p-55 },
        { 0x1.a34c91cc50ccap-2, -0x1.a310e3b50cecdp-58, 0x1.d31bf8d8d7c06p-1, 0x1.e60dd3089cbddp-56 },
        { 0x1.aa95b63a09277p-2, -0x1.6293eb13c0381p-57, 0x1.d1750727d94f0p-1, 0x1.0d52b1ec1a48ep-55 },
        { 0x1.b1d8305321617p-2, -0x1.ae242cb99f519p-56, 0x1.cfc6cfa52ad9fp-1, 0x1.8b5b5508f2a0dp-55 },
        { 0x1.b913e30dbac43p-2, -0x1.e38ad2f6c3ff1p-56, 0x1.ce115909a82e5p-1, 0x1.1f139bb31109ap-55 },
        { 0x1.c048b17b140a3p-2, 0x1.19fe6757e9fa7p-57, 0x1.cc54aa2b2972ep-1, 0x1.4ee162ba83a98p-57 },
        { 0x1.c7767ec7fd19ep-2, -0x1.eb14d1a3d5826p-58, 0x1.ca90c9fc67d0bp-1, -0x1.46a81485e3462p-57 },
        { 0x1.ce9d2e3d4a51fp-2, -0x1.2fc8a12dae298p-57, 0x1.c8c5bf8ce1a84p-1, 0x1.ab3d1a1590123p-56 },
        { 0x1.d5bca34047661p-2, 0x1.28a44a75fc29cp-56, 0x1.c6f39208be53bp-1, -0x1.741dbfbaadb42p-55 },
        { 0x1.dcd4c15329c9ap-2, 0x1.0d4c6e171fd9ap-56, 0x1.c51a48b8b175ep-1, -0x1.1bbb43b9aa880p-57 },
        { 0x1.e3e56c1582a69p-2, -0x1.0a4821099f88fp-58, 0x1.c339eb01ddd81p-1, -0x1.caaf5ee82c5c0p-55 },
        { 0x1.eaee8744b05f0p-2, -0x1.789b43c9b027dp-58, 0x1.c1528065b7d50p-1, -0x1.892111312e828p-55 },
        { 0x1.f1eff6bc4f97bp-2, 0x1.17212f8a7525cp-56, 0x1.bf641081e7536p-1, 0x1.b7bd71628a9a1p-55 },
        { 0x1.f8e99e76abc97p-2, 0x1.9d950af2d00a3p-58, 0x1.bd6ea310294f5p-1, 0x1.31bbcc88c109dp-56 },
        { 0x1.ffdb628d2f57ap-2, 0x1.f4a992e905b6ap-57, 0x1.bb723fe630f32p-1, 0x1.72bd2452d0a39p-56 },
        { 0x1.0362939c69955p-1, -0x1.2d8cd78397b01p-55, 0x1.b96eeef58840ep-1, 0x1.45a3cc78fade0p-58 },
        { 0x1.06d3686946e5bp-1, 0x1.3f5ae4538ff1bp-55, 0x1.b764b84b704c2p-1, -0x1.f5848c21b389bp-55 },
        { 0x1.0a4021e9e1001p-1, -0x1.6f643a13914f6p-55, 0x1.b553a410c104ep-1, 0x1.8ff7947027a16p-58 },
        { 0x1.0da8b26b5672ep-1, -0x1.a58def0bee909p-55, 0x1.b33bba89c8948p-1, 0x1.ea6a51d1f6ca9p-55 },
        { 0x1.110d0c4b69c3bp-1, 0x1.d918998809981p-55, 0x1.b11d04162a4c6p-1, 0x1.1dd561efbc0c2p-56 },
        { 0x1.146d21f8b7f82p-1, 0x1.bf9535e2739a8p-56, 0x1.aef78930bd275p-1, -0x1.f836279746f94p-56 },
        { 0x1.17c8e5f2eedb0p-1, 0x1.35e57102e2488p-57, 0x1.accb526f69de5p-1, 0x1.8fb6a8dd6b6ccp-55 },
        { 0x1.1b204acb02fddp-1, -0x1.f190c70cbb5ffp-58, 0x1.aa98688308913p-1, -0x1.b83d607cd5070p-63 },
        { 0x1.1e7343236574cp-1, 0x1.22a3fa4f41d5ap-56, 0x1.a85ed4373e02dp-1, 0x1.9be06385ec792p-57 },
        { 0x1.21c1c1b0394cfp-1, 0x1.e5b324b23aa31p-58, 0x1.a61e9e72586afp-1, 0x1.58330e2fd453fp-55 },
        { 0x1.250bb93788bbbp-1, 0x1.ea3d02457bccep-56, 0x1.a3d7d0352bdcfp-1, -0x1.68dbaeca19669p-55 },
        { 0x1.28511c917a067p-1, -0x1.01df1d9a16b70p-55, 0x1.a18a729aee445p-1, 0x1.95e25736c0358p-60 },
        { 0x1.2b91dea88421ep-1, -0x1.fa371db216ab0p-55, 0x1.9f368ed912f85p-1, -0x1.1d200c5791606p-55 },
        { 0x1.2ecdf279a3082p-1, 0x1.d3557e0e7e37ep-55, 0x1.9cdc2e3f25e5cp-1, 0x1.3f99112993f62p-55 },
        { 0x1.32054b148bc4fp-1, 0x1.f6b42095a135bp-55, 0x1.9a7b5a36a6514p-1, 0x1.722cfcc9fa7a9p-55 },
        { 0x1.3537db9be0367p-1, 0x1.b327e7af040f0p-57, 0x1.98141c42e1310p-1, 0x1.d1ff80488f08dp-55 },
        { 0x1.386597456282bp-1, -0x1.10fada93b07a8p-56, 0x1.95a67e00cb1fdp-1, -0x1.0befda21f862dp-55 },
        { 0x1.3b8e715a2840ap-1, -0x1.97653a7d2f07bp-56, 0x1.93328926d9e92p-1, -0x1.bb77003600cdap-55 },
        { 0x1.3eb25d36cd53ap-1, -0x1.be570e1570fc0p-58, 0x1.90b84784ddaf7p-1, -0x1.0feb10ab93b87p-56 },
        { 0x1.41d14e4ba6790p-1, 0x1.4608fd287ecf5p-55, 0x1.8e37c303d9ad1p-1, -0x1.463a4b53d4bf8p-57 },
        { 0x1.44eb381cf386bp-1, -0x1.3ed6c1e6a5505p-55, 0x1.8bb105a5dc900p-1, 0x1.863e03e9474c1p-55 },
        { 0x1.48000e431159fp-1, -0x1.b194a7463ed10p-55, 0x1.89241985d871fp-1, 0x1.c48d9c413ed84p-55 },
        { 0x1.4b0fc46aab761p-1, 0x1.0da05738cc59ap-61, 0x1.869108d77a6c6p-1, 0x1.338ffe2bfe9ddp-56 },
        { 0x1.4e1a4e54ed51bp-1, -0x1.a492f89b7c76ap-55, 0x1.83f7dde701ca0p-1, -0x1.152cf609bc6e8p-59 },
        { 0x1.511f9fd7b351cp-1, -0x1.5c0e861c48831p-55, 0x1.8158a31916d5dp-1, -0x1.de8b90b8228dep-57 },
        { 0x1.541facddbb724p-1, 0x1.232c28520d391p-56, 0x1.7eb362eaa1488p-1, 0x1.a1d65a4a5959fp-58 },
        { 0x1.571a6966d59b3p-1, 0x1.c843b4d0fb198p-58, 0x1.7c0827f09e54fp-1, -0x1.c73d6d72aee68p-57 },
        { 0x1.5a0fc98813a12p-1, -0x1.d82e2b7d4227bp-55, 0x1.7956fcd7f6543p-1, -0x1.ab276e9d45ae4p-55 },
        { 0x1.5cffc16bf8f0dp-1, 0x1.96cb370eb578ap-55, 0x1.769fec655211fp-1, -0x1.827d5cf8c68c5p-57 },
        { 0x1.5fea4552a9e57p-1, 0x1.0b6cef7ee20b7p-55, 0x1.73e30174efba1p-1, -0x1.5d3ae3d94ad5fp-57 },
        { 0x1.62cf49921ac79p-1, -0x1.edd9855b6241ap-55, 0x1.712046fa77678p-1, 0x1.425b0a5029c81p-55 },
        { 0x1.65aec2963e755p-1, 0x1.126f96b71053cp-55, 0x1.6e57c800cf55ep-1, 0x1.60286dedbd0a6p-55 },
        { 0x1.6888a4e134b2fp-1, -0x1.6b7d37644d5e6p-55, 0x1.6b898fa9efb5dp-1, 0x1.15ac786ccf4b2p-56 },
        { 0x1.6b5ce50b7821ap-1, -0x1.5d5158f702e0fp-57, 0x1.68b5a92eb6253p-1, -0x1.9a91ad985f89cp-55 },
        { 0x1.6e2b77c40bde1p-1, -0x1.0e729857fad53p-56, 0x1.65dc1fdeb8cbap-1, -0x1.97c1b47337c77p-58 },
        { 0x1.70f451d0a8c40p-1, 0x1.97ede3885770dp-57, 0x1.62fcff20191c7p-1, 0x1.d9143895756efp-57 },
        { 0x1.73b7680dea578p-1, -0x1.2248306dc12a2p-56, 0x1.6018526f563dfp-1, 0x1.46ca5e0e432d0p-55 },
        { 0x1.7674af6f7b524p-1, 0x1.e9d3f94ac84a8p-56, 0x1.5d2e255f1f17ap-1, 0x1.0314104c8892bp-55 },
        { 0x1.792c1d0041d52p-1, -0x1.abf05eeb354ebp-55, 0x1.5a3e839824077p-1, 0x1.428aa2759be62p-55 },
        { 0x1.7bdda5e28b3c2p-1, 0x1.ad1197ccd0393p-59, 0x1.574978d8e83f2p-1, 0x1.f4714af282d23p-55 },
        { 0x1.7e893f5037959p-1, 0x1.0eefbaa650c4cp-55, 0x1.544f10f592ca5p-1, -0x1.e7ae8e6c7a62fp-55 },
        { 0x1.812ede9ae4ba4p-1, -0x1.7830adf402ddap-55, 0x1.514f57d7bf3dap-1, 0x1.47a108073c259p-56 },
};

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
        computeAvx512 (arguments, sines, count);
        return;
    }

    if (path == Path::avx2)
    {
        computeAvx2 (arguments, sines, count);
        return;
    }
#endif

    computeScalar (arguments, sines, count);
}
