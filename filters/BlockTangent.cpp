// SPDX-License-Identifier: LGPL-2.1-or-later AND SunPro
#include "BlockTangent.h"

#include <cmath>
#include <cstring>

// Every constant, precision and operation order below is the C library's; the
// exhaustive test is what holds them to it, so change nothing here without running it.
// They come from the GNU C Library 2.36 (the reduction from s_sincosf.h, Copyright (C)
// 2018-2022 Free Software Foundation, Inc., LGPL-2.1-or-later); THIRD-PARTY.md says more.
namespace
{
    // The quadrant reduction: 2/pi scaled by 2^24 (the quadrant lands in bits 24..31 of
    // the truncated product) and pi/2, both in double.
    constexpr double twoOverPiScaled = 0x1.45f306dc9c883p+23;
    constexpr double halfPi = 0x1.921fb54442d18p+0;

    // The kernel: pi/4 in two parts and the odd polynomial's coefficients, from the C
    // library's k_tanf.c (Sun's fdlibm, converted to float by Ian Lance Taylor, Cygnus
    // Support), whose notice goes with them:
    //
    //     Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
    //
    //     Developed at SunPro, a Sun Microsystems, Inc. business.
    //     Permission to use, copy, modify, and distribute this
    //     software is freely granted, provided that this notice
    //     is preserved.
    constexpr float quarterPi = 0x1.921fb4p-1f;
    constexpr float quarterPiTail = 0x1.4442d0p-25f;
    constexpr float t0 = 0x1.555556p-2f,  t1 = 0x1.111112p-3f,  t2 = 0x1.ba1ba2p-5f,
                    t3 = 0x1.664f48p-6f,  t4 = 0x1.226e3ep-7f,  t5 = 0x1.d6d22cp-9f,
                    t6 = 0x1.7dbc90p-10f, t7 = 0x1.344d90p-11f, t8 = 0x1.026f72p-12f,
                    t9 = 0x1.47e88ap-14f, t10 = 0x1.2b80f4p-14f, t11 = -0x1.375cbep-16f,
                    t12 = 0x1.b2a708p-16f;

    constexpr std::int32_t quarterPiBits = 0x3f490fda;   // no reduction at or below
    constexpr std::int32_t tinyBits = 0x39000000;        // 2^-13
    constexpr std::int32_t foldBits = 0x3f2ca140;        // about 0.6744: tan (pi/4 - x) from here
    constexpr std::int32_t splitMask = (std::int32_t) 0xfffff000; // the upper 12 significand bits
    constexpr float nearQuarterPi = 0x1p-13f;

    std::uint32_t bitsOf (float x)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }

    float floatOf (std::uint32_t bits)
    {
        float x;
        std::memcpy (&x, &bits, sizeof x);
        return x;
    }

    bool isProven (float argument)
    {
        return argument >= BlockTangent::lowestExact && argument <= BlockTangent::highestExact;
    }

    //==========================================================================
    // The same algorithm on N lanes at once, in the compiler's generic vectors: built for
    // SSE2 (the baseline) and, in a copy of its own, for AVX2. Both branches of every
    // test are worked out and the lane's own one is selected.
    template <int N>
    struct Lanes
    {
        typedef float F __attribute__ ((vector_size (4 * N)));
        typedef std::int32_t I __attribute__ ((vector_size (4 * N)));
        typedef double D __attribute__ ((vector_size (8 * N)));
    };

    // Always inlined into the path that uses them: no vector crosses a call.
#define KAV_LANES_INLINE __attribute__ ((always_inline)) inline

    /** Sets `library` in the lanes the library must answer: outside the proven range, or
        in the two kernel branches no proven argument reaches. */
    template <int N>
    KAV_LANES_INLINE void tangentLanes (const typename Lanes<N>::F& argument, typename Lanes<N>::F& result,
                                        typename Lanes<N>::I& library)
    {
        using F = typename Lanes<N>::F;
        using I = typename Lanes<N>::I;
        using D = typename Lanes<N>::D;

        const I proven = (argument >= BlockTangent::lowestExact) & (argument <= BlockTangent::highestExact);

        // Above pi/4 the argument is reduced by its quadrant in double precision.
        const I argumentBits = (I) argument;
        const I reduce = argumentBits > quarterPiBits;
        D reduced = __builtin_convertvector (argument, D);
        const D scaled = reduced * twoOverPiScaled;
        const I quadrant = (__builtin_convertvector (scaled, I) + 0x800000) >> 24;
        reduced = reduced - __builtin_convertvector (quadrant, D) * halfPi;
        const F head = __builtin_convertvector (reduced, F);
        const F tail = __builtin_convertvector (reduced - __builtin_convertvector (head, D), F);
        const F reducedSign = __builtin_convertvector (1 - ((quadrant & 1) << 1), F);

        F x = reduce ? head : argument;
        F y = reduce ? tail : F {} ;
        const F iy = reduce ? reducedSign : F {} + 1.0f;

        // The kernel.
        const I hx = (I) x;
        const I ix = hx & 0x7fffffff;
        const I tiny = ix < tinyBits;
        const I folded = ix >= foldBits;
        const I negative = hx < 0;

        const I flip = folded & negative & (I {} + (std::int32_t) 0x80000000);
        const F absX = (F) ((I) x ^ flip);
        const F absY = (F) ((I) y ^ flip);
        const F foldedX = (quarterPi - absX) + (quarterPiTail - absY);
        const I nearQuarter = folded & (((F) ((I) foldedX & 0x7fffffff)) < nearQuarterPi);
        x = folded ? foldedX : x;
        y = folded ? F {} : y;

        const F z = x * x;
        const F w = z * z;
        F r = t1 + w * (t3 + w * (t5 + w * (t7 + w * (t9 + w * t11))));
        const F v = z * (t2 + w * (t4 + w * (t6 + w * (t8 + w * (t10 + w * t12)))));
        const F s = z * x;
        r = y + z * (s * (r + v) + y);
        r += t0 * s;
        const F sum = x + r;

        // Folded: sign * (iy - 2 (x - (sum^2 / (sum + iy) - r))), the sign being x's.
        const F foldSign = negative ? F {} - 1.0f : F {} + 1.0f;
        const F foldResult = foldSign * (iy - 2.0f * (x - (sum * sum / (sum + iy) - r)));

        // Not folded, odd quadrant: -1 / sum with the quotient's error compensated.
        const F high = (F) ((I) sum & splitMask);
        const F low = r - (high - x);
        const F a = -1.0f / sum;
        const F t = (F) ((I) a & splitMask);
        const F one = 1.0f + t * high;
        const F cotangent = t + a * (one + t * low);

        result = folded ? foldResult : (iy == 1.0f ? sum : cotangent);
        library = ~proven | tiny | nearQuarter;
    }

    template <int N>
    KAV_LANES_INLINE bool anyLane (const typename Lanes<N>::I& mask)
    {
        std::uint64_t words[N / 2], any = 0;
        std::memcpy (words, &mask, sizeof words);

        for (auto word : words)
            any |= word;

        return any != 0;
    }

    template <int N>
    KAV_LANES_INLINE void computeLanes (const float* arguments, float* tangents, int count)
    {
        using F = typename Lanes<N>::F;
        using I = typename Lanes<N>::I;
        int i = 0;

        for (; i + N <= count; i += N)
        {
            F argument, result;
            I library;
            std::memcpy (&argument, arguments + i, sizeof argument);
            tangentLanes<N> (argument, result, library);

            // From the loaded arguments: in place, the array already holds results.
            if (anyLane<N> (library))
                for (int lane = 0; lane < N; ++lane)
                    if (library[lane] != 0)
                        result[lane] = std::tan (argument[lane]);

            std::memcpy (tangents + i, &result, sizeof result);
        }

        for (; i < count; ++i)
            tangents[i] = isProven (arguments[i]) ? BlockTangent::replica (arguments[i]) : std::tan (arguments[i]);
    }

#if defined(__x86_64__) || defined(__i386__)
    __attribute__ ((target ("avx2"))) void computeAvx2 (const float* arguments, float* tangents, int count)
    {
        computeLanes<8> (arguments, tangents, count);
    }

    // Asked once, before main(), so the audio thread never waits on a first-use guard.
    bool detectAvx2()
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2");
    }

    const bool processorHasAvx2 = detectAvx2();

    bool hasAvx2() { return processorHasAvx2; }
#endif

    void computeWithLibrary (const float* arguments, float* tangents, int count)
    {
        for (int i = 0; i < count; ++i)
            tangents[i] = std::tan (arguments[i]);
    }

    // Arguments at which a correctly rounded tangent, as other C libraries (and newer
    // versions of this one) give it, differs from this tanf: a few from each branch.
    // Volatile, so the compiler cannot work out tan of them itself.
    const volatile float roundedOtherwiseElsewhere[] = {
        0x1.943f34p-10f, 0x1.49ac5ap-7f, 0x1.d11d2cp-6f, 0x1.8bd722p-5f, 0x1.fb41dap-5f,
        0x1.999ad2p-4f, 0x1.a4f85ep-4f, 0x1.bcae64p-4f, 0x1.d8b662p-4f, 0x1.000004p-1f,
        0x1.00a3bp-1f, 0x1.01dd2ap-1f, 0x1.03b504p-1f, 0x1.594afap-1f, 0x1.598312p-1f,
        0x1.59f128p-1f, 0x1.5a9864p-1f, 0x1.922b66p-1f, 0x1.966cbp-1f, 0x1.9c136ep-1f,
        0x1.a1c052p-1f, 0x1.000024p+0f, 0x1.007c24p+0f, 0x1.01710ap+0f, 0x1.02e84ep+0f,
        0x1.4ccd0cp+0f, 0x1.4e8a8ep+0f, 0x1.51d804p+0f, 0x1.5cf0d6p+0f,
    };

    /** Whether the library's tanf answers as the replica does: where a correctly
        rounded tangent would not, and at a few hundred arguments across the range. */
    bool replicaMatchesLibrary()
    {
        auto agree = [] (float argument)
        {
            return bitsOf (BlockTangent::replica (argument)) == bitsOf (std::tan (argument));
        };

        for (const float argument : roundedOtherwiseElsewhere)
            if (! agree (argument))
                return false;

        std::uint32_t state = 0x9e3779b9u;

        for (int i = 0; i < 256; ++i)
        {
            state = state * 1664525u + 1013904223u;
            const float unit = (float) (state >> 8) * 0x1p-24f;
            const float argument = BlockTangent::lowestExact + unit * (BlockTangent::highestExact - BlockTangent::lowestExact);

            if (! agree (argument))
                return false;
        }

        return true;
    }

    // Asked once, before main(), so the audio thread never waits on a first-use guard.
    const bool libraryIsReplicated = replicaMatchesLibrary();
}

//==============================================================================
float BlockTangent::replica (float x)
{
    if ((bitsOf (x) & 0x7fffffff) <= (std::uint32_t) quarterPiBits)
        return kernel (x, 0.0f, 1);

    double reduced = x;
    const double scaled = reduced * twoOverPiScaled;
    const int quadrant = ((std::int32_t) scaled + 0x800000) >> 24;
    reduced = reduced - (double) quadrant * halfPi;

    const float head = (float) reduced;
    const float tail = (float) (reduced - (double) head);
    return kernel (head, tail, 1 - ((quadrant & 1) << 1));
}

float BlockTangent::kernel (float x, float y, int iy)
{
    const std::int32_t hx = (std::int32_t) bitsOf (x);
    const std::int32_t ix = hx & 0x7fffffff;

    if (ix < tinyBits && (int) x == 0)
    {
        if ((ix | (iy + 1)) == 0)
            return 1.0f / std::fabs (x);
        return iy == 1 ? x : -1.0f / x;
    }

    const bool folded = ix >= foldBits;

    if (folded)
    {
        if (hx < 0) { x = -x; y = -y; }
        const float z = quarterPi - x;
        const float w = quarterPiTail - y;
        x = z + w;
        y = 0.0f;

        if (std::fabs (x) < nearQuarterPi)
            return (float) ((1 - ((hx >> 30) & 2)) * iy) * (1.0f - (float) (2 * iy) * x);
    }

    const float z = x * x;
    const float w = z * z;
    float r = t1 + w * (t3 + w * (t5 + w * (t7 + w * (t9 + w * t11))));
    float v = z * (t2 + w * (t4 + w * (t6 + w * (t8 + w * (t10 + w * t12)))));
    const float s = z * x;
    r = y + z * (s * (r + v) + y);
    r += t0 * s;
    const float sum = x + r;

    if (folded)
    {
        v = (float) iy;
        return (float) (1 - ((hx >> 30) & 2)) * (v - 2.0f * (x - (sum * sum / (sum + v) - r)));
    }

    if (iy == 1)
        return sum;

    // -1 / (x + r), with the quotient's error compensated.
    const float high = floatOf (bitsOf (sum) & (std::uint32_t) splitMask);
    const float low = r - (high - x);
    const float a = -1.0f / sum;
    const float t = floatOf (bitsOf (a) & (std::uint32_t) splitMask);
    const float one = 1.0f + t * high;
    return t + a * (one + t * low);
}

//==============================================================================
bool BlockTangent::isAvailable (Path path)
{
    if (! libraryIsReplicated)
        return false;

#if defined(__x86_64__) || defined(__i386__)
    if (path == Path::avx2)
        return hasAvx2();
#endif
    return path != Path::avx2;
}

void BlockTangent::compute (const float* arguments, float* tangents, int count)
{
    computeWith (isAvailable (Path::avx2) ? Path::avx2 : Path::vector, arguments, tangents, count);
}

void BlockTangent::computeWith (Path path, const float* arguments, float* tangents, int count)
{
    if (! libraryIsReplicated)
    {
        computeWithLibrary (arguments, tangents, count);
        return;
    }

    switch (path)
    {
#if defined(__x86_64__) || defined(__i386__)
        case Path::avx2:
            if (hasAvx2())
            {
                computeAvx2 (arguments, tangents, count);
                return;
            }
            break;
#endif
        case Path::scalar:
            for (int i = 0; i < count; ++i)
                tangents[i] = isProven (arguments[i]) ? replica (arguments[i]) : std::tan (arguments[i]);
            return;
        default:
            break;
    }

    computeLanes<4> (arguments, tangents, count);
}
