// SPDX-License-Identifier: LGPL-2.1-or-later
// BlockSine on eight lanes with AVX-512 (F and DQ). This file is compiled for that
// instruction set (CMakeLists.txt) and runs only where BlockSine found it.

#include "BlockSineLanes.h"

#if defined(__x86_64__)
namespace
{
    /** Eight doubles in an AVX-512 register; a lane test's result is a bit of a mask
        register. The masked forms are given every source where GCC 12 would warn of the
        undefined source inside the plain ones. */
    struct Avx512Lanes
    {
        using Vector = __m512d;
        using Mask = __mmask8;
        static constexpr int width = 8;
        // Every lane's bit, for masked intrinsics applied over the whole register.
        static constexpr Mask allLanes = 0xff;

        static Vector broadcast (double value) { return _mm512_set1_pd (value); }
        static Vector zero() { return _mm512_setzero_pd(); }
        static Vector add (Vector a, Vector b) { return _mm512_add_pd (a, b); }
        static Vector sub (Vector a, Vector b) { return _mm512_sub_pd (a, b); }
        static Vector mul (Vector a, Vector b) { return _mm512_mul_pd (a, b); }
        // Each fused form rounds once: a*b+c, a*b-c and -(a*b)+c.
        static Vector fmadd (Vector a, Vector b, Vector c) { return _mm512_fmadd_pd (a, b, c); }
        static Vector fmsub (Vector a, Vector b, Vector c) { return _mm512_fmsub_pd (a, b, c); }
        static Vector fnmadd (Vector a, Vector b, Vector c) { return _mm512_fnmadd_pd (a, b, c); }

        // Clears the sign bit alone: fabs on every lane, NaN included.
        static Vector magnitude (Vector v) { return _mm512_andnot_pd (_mm512_set1_pd (-0.0), v); }

        static Vector withSignOf (Vector magnitude, Vector sign)
        {
            const Vector signBit = _mm512_set1_pd (-0.0);
            return _mm512_or_pd (_mm512_andnot_pd (signBit, magnitude), _mm512_and_pd (signBit, sign));
        }

        // Masked XOR with the sign bit: set lanes flip their sign, clear lanes keep v.
        static Vector negatedWhere (Mask mask, Vector v) { return _mm512_mask_xor_pd (v, mask, v, _mm512_set1_pd (-0.0)); }
        // Masked add: set lanes take r + t, clear lanes keep r, with no sum worked out there.
        static Vector addedWhere (Mask mask, Vector r, Vector t) { return _mm512_mask_add_pd (r, mask, r, t); }
        // The blend takes ifSet where the mask bit is set, ifClear elsewhere.
        static Vector select (Mask mask, Vector ifSet, Vector ifClear) { return _mm512_mask_blend_pd (mask, ifClear, ifSet); }
        // Bitwise select on mask registers: each bit comes from ifSet where mask has it, otherwise
        // from ifClear.
        static Mask selectMask (Mask mask, Mask ifSet, Mask ifClear) { return (Mask) ((mask & ifSet) | (~mask & ifClear)); }

        // Ordered, quiet comparisons: a lane holding NaN tests false.
        static Mask below (Vector a, Vector b) { return _mm512_cmp_pd_mask (a, b, _CMP_LT_OQ); }
        static Mask atMost (Vector a, Vector b) { return _mm512_cmp_pd_mask (a, b, _CMP_LE_OQ); }
        static Mask atLeast (Vector a, Vector b) { return _mm512_cmp_pd_mask (a, b, _CMP_GE_OQ); }
        static Mask both (Mask a, Mask b) { return (Mask) (a & b); }
        static Mask either (Mask a, Mask b) { return (Mask) (a | b); }
        // The first operand is negated, in the same order as _mm256_andnot_pd, so both lane types
        // read alike.
        static Mask andNot (Mask a, Mask b) { return (Mask) (~a & b); }

        // A lane is set when `bit` and the integer bits of rounded share any set bit; for a single
        // bit this matches the AVX2 test.
        static Mask lowBitSet (Vector rounded, std::int64_t bit)
        {
            return _mm512_test_epi64_mask (_mm512_castpd_si512 (rounded), _mm512_set1_epi64 (bit));
        }

        static void tableRows (Vector rounded, Vector& sn, Vector& ssn, Vector& cs, Vector& ccs)
        {
            // The row in the low 32 bits; bounded, for the lanes whose result is dropped.
            __m512i row = _mm512_and_si512 (_mm512_castpd_si512 (rounded), _mm512_set1_epi64 (0xffffffff));
            // A 64-bit minimum over all lanes: a row index of 300 becomes 109, the last row, so
            // lanes whose result is dropped still read inside the table.
            row = _mm512_mask_min_epu64 (row, allLanes, row, _mm512_set1_epi64 (BlockSine::tableRows - 1));
            alignas (64) std::int64_t rows[8];
            _mm512_store_si512 ((__m512i*) rows, row);
            // fourRowsOnTheirSide handles four rows at a time, so the eight indices go through it
            // in two halves, which are then joined.
            __m256d sn0, ssn0, cs0, ccs0, sn1, ssn1, cs1, ccs1;
            fourRowsOnTheirSide (rows, sn0, ssn0, cs0, ccs0);
            fourRowsOnTheirSide (rows + 4, sn1, ssn1, cs1, ccs1);
            sn = joined (sn0, sn1);
            ssn = joined (ssn0, ssn1);
            cs = joined (cs0, cs1);
            ccs = joined (ccs0, ccs1);
        }

        static Vector load (const double* values) { return _mm512_loadu_pd (values); }
        // maskz: masked-out lanes are zero and not read, so the tail of a stretch loads without
        // going past its end.
        static Vector loadFirst (const double* values, int lanes) { return _mm512_maskz_loadu_pd (firstLanes (lanes), values); }
        // Always masked; with eight lanes the mask is 0xff and the whole register is written.
        static void store (double* values, Vector v, int lanes) { _mm512_mask_storeu_pd (values, firstLanes (lanes), v); }
        static void storeAligned (double* values, Vector v) { _mm512_store_pd (values, v); }
        // The mask already holds one bit per lane, lane 0 lowest.
        static unsigned laneBits (Mask mask) { return mask; }

    private:
        // The lowest `lanes` bits: 3 gives 0b111 and 8 gives 0xff, so lanes runs from 0 to 8.
        static Mask firstLanes (int lanes) { return (Mask) ((1u << lanes) - 1u); }

        // low fills lanes 0 to 3 and high fills lanes 4 to 7, each inserted into a zeroed register
        // with every lane enabled.
        static Vector joined (__m256d low, __m256d high)
        {
            const Vector zero = _mm512_setzero_pd();
            const Vector widened = _mm512_mask_insertf64x4 (zero, allLanes, zero, low, 0);
            return _mm512_mask_insertf64x4 (widened, allLanes, widened, high, 1);
        }
    };
}

void BlockSineLanes::computeAvx512 (const double* arguments, double* sines, int count)
{
    // The AVX-512 entry point, running the same SineLanes arithmetic as the AVX2 path on eight
    // lanes.
    SineLanes<Avx512Lanes>::compute (arguments, sines, count);
}
#endif
