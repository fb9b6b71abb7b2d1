// SPDX-License-Identifier: LGPL-2.1-or-later
// BlockSine on four lanes with AVX2 and FMA. This file is compiled for that instruction
// set (CMakeLists.txt) and runs only where BlockSine found it.

#include "BlockSineLanes.h"

#if defined(__x86_64__)
namespace
{
    /** Four doubles in an AVX2 register; a lane test's result is all ones or all zeros in
        its lane. */
    struct Avx2Lanes
    {
        using Vector = __m256d;
        using Mask = __m256d;
        static constexpr int width = 4;

        static Vector broadcast (double value) { return _mm256_set1_pd (value); }
        static Vector zero() { return _mm256_setzero_pd(); }
        static Vector add (Vector a, Vector b) { return _mm256_add_pd (a, b); }
        static Vector sub (Vector a, Vector b) { return _mm256_sub_pd (a, b); }
        static Vector mul (Vector a, Vector b) { return _mm256_mul_pd (a, b); }
        // Each of the three fused forms rounds once: a*b+c, a*b-c and -(a*b)+c, the last being the
        // form of std::fma (-n, ..., ...) in the scalar replica.
        static Vector fmadd (Vector a, Vector b, Vector c) { return _mm256_fmadd_pd (a, b, c); }
        static Vector fmsub (Vector a, Vector b, Vector c) { return _mm256_fmsub_pd (a, b, c); }
        static Vector fnmadd (Vector a, Vector b, Vector c) { return _mm256_fnmadd_pd (a, b, c); }

        // -0.0 has only the sign bit set, so this clears that bit alone: fabs on every lane, NaN
        // included.
        static Vector magnitude (Vector v) { return _mm256_andnot_pd (_mm256_set1_pd (-0.0), v); }

        // copysign on lanes: every bit but the sign comes from magnitude, the sign bit from sign.
        static Vector withSignOf (Vector magnitude, Vector sign)
        {
            const Vector signBit = _mm256_set1_pd (-0.0);
            return _mm256_or_pd (_mm256_andnot_pd (signBit, magnitude), _mm256_and_pd (signBit, sign));
        }

        // A true lane is all ones, so the AND leaves the sign bit there and zero elsewhere, and
        // the XOR flips the sign in true lanes only.
        static Vector negatedWhere (Mask mask, Vector v)
        {
            return _mm256_xor_pd (v, _mm256_and_pd (mask, _mm256_set1_pd (-0.0)));
        }

        // The sum is worked out in every lane but kept only where the mask is set; the other lanes
        // return r as it was.
        static Vector addedWhere (Mask mask, Vector r, Vector t) { return select (mask, _mm256_add_pd (r, t), r); }
        // blendv takes ifSet where a lane's top bit is set, which holds for the all-ones lanes a
        // test gives.
        static Vector select (Mask mask, Vector ifSet, Vector ifClear) { return _mm256_blendv_pd (ifClear, ifSet, mask); }
        static Mask selectMask (Mask mask, Mask ifSet, Mask ifClear) { return select (mask, ifSet, ifClear); }

        // Ordered, quiet comparisons: a lane holding NaN tests false in all three.
        static Mask below (Vector a, Vector b) { return _mm256_cmp_pd (a, b, _CMP_LT_OQ); }
        static Mask atMost (Vector a, Vector b) { return _mm256_cmp_pd (a, b, _CMP_LE_OQ); }
        static Mask atLeast (Vector a, Vector b) { return _mm256_cmp_pd (a, b, _CMP_GE_OQ); }
        static Mask both (Mask a, Mask b) { return _mm256_and_pd (a, b); }
        static Mask either (Mask a, Mask b) { return _mm256_or_pd (a, b); }
        static Mask andNot (Mask a, Mask b) { return _mm256_andnot_pd (a, b); }

        // A lane is set only when every bit of `bit` is also set in the integer bits of rounded.
        static Mask lowBitSet (Vector rounded, std::int64_t bit)
        {
            const __m256i mask = _mm256_set1_epi64x (bit);
            const __m256i bits = _mm256_and_si256 (_mm256_castpd_si256 (rounded), mask);
            return _mm256_castsi256_pd (_mm256_cmpeq_epi64 (bits, mask));
        }

        // Each lane's row comes from the low 32 bits of rounded, as the scalar code takes
        // (std::uint32_t) bitsOf (rounded).
        static void tableRows (Vector rounded, Vector& sn, Vector& ssn, Vector& cs, Vector& ccs)
        {
            // The row in the low 32 bits; bounded, for the lanes whose result is dropped.
            __m256i row = _mm256_and_si256 (_mm256_castpd_si256 (rounded), _mm256_set1_epi64x (0xffffffff));
            // The AND left each lane's high half zero, so a 32-bit minimum clamps the whole lane:
            // an index of 300 becomes 109, the last row, and no lane reads past the table.
            row = _mm256_min_epu32 (row, _mm256_set1_epi64x (BlockSine::tableRows - 1));
            // fourRowsOnTheirSide takes the indices from memory and fills sn, ssn, cs and ccs from
            // those rows.
            alignas (32) std::int64_t rows[4];
            _mm256_store_si256 ((__m256i*) rows, row);
            fourRowsOnTheirSide (rows, sn, ssn, cs, ccs);
        }

        static Vector load (const double* values) { return _mm256_loadu_pd (values); }
        // Masked-out lanes are neither read nor faulted on and come back as zero, so the last few
        // arguments of a stretch load without reading past its end.
        static Vector loadFirst (const double* values, int lanes) { return _mm256_maskload_pd (values, firstLanes (lanes)); }

        // A full vector is stored plainly; a short one goes through a mask, leaving the elements
        // past count untouched.
        static void store (double* values, Vector v, int lanes)
        {
            if (lanes == width)
                _mm256_storeu_pd (values, v);
            else
                _mm256_maskstore_pd (values, firstLanes (lanes), v);
        }

        // values must be 32-byte aligned.
        static void storeAligned (double* values, Vector v) { _mm256_store_pd (values, v); }
        // One bit per lane, taken from its sign bit, lane 0 lowest.
        static unsigned laneBits (Mask mask) { return (unsigned) _mm256_movemask_pd (mask); }

    private:
        static __m256i firstLanes (int lanes)
        {
            // All ones in each lane whose index is below lanes: with 3, lanes 0 to 2 are set and
            // lane 3 is clear.
            return _mm256_cmpgt_epi64 (_mm256_set1_epi64x (lanes), _mm256_setr_epi64x (0, 1, 2, 3));
        }
    };
}

void BlockSineLanes::computeAvx2 (const double* arguments, double* sines, int count)
{
    // The AVX2 entry point; the arithmetic is SineLanes, the same template the AVX-512 path runs.
    SineLanes<Avx2Lanes>::compute (arguments, sines, count);
}
#endif
