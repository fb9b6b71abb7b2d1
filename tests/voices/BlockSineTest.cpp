// SPDX-License-Identifier: GPL-3.0-or-later
// Compiled with optimisation even in debug builds (tests/CMakeLists.txt): the proof
// compares millions of arguments. KAV_BLOCKSINE_SAMPLE=N draws N random arguments per
// region and kind instead of the default, for a longer proof than CTest's.

#include "voices/BlockSine.h"

#include <gtest/gtest.h>

#include <stk/BlitSaw.h>
#include <stk/BlitSquare.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#if defined(__x86_64__)
 #include <xmmintrin.h>
#endif

namespace
{
    std::uint64_t bitsOf (double x)
    {
        std::uint64_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }

    double doubleOf (std::uint64_t bits)
    {
        double x;
        std::memcpy (&x, &bits, sizeof x);
        return x;
    }

    /** The library's sine; every result, NaN included, must match its bits. */
    double librarySine (double x) { return std::sin (x); }

    const BlockSine::Path allPaths[] = { BlockSine::Path::scalar, BlockSine::Path::avx2, BlockSine::Path::avx512 };

    const char* nameOf (BlockSine::Path path)
    {
        return path == BlockSine::Path::scalar ? "scalar" : path == BlockSine::Path::avx2 ? "avx2" : "avx512";
    }

    int sampleSize (int byDefault)
    {
        const char* setting = std::getenv ("KAV_BLOCKSINE_SAMPLE");
        return setting != nullptr && std::atoi (setting) > 0 ? std::atoi (setting) : byDefault;
    }

    /** Runs arguments through every path and compute() and counts results that differ
        from the library's in any bit. */
    class Proof
    {
    public:
        void check (const std::vector<double>& arguments)
        {
            constexpr size_t chunk = 4096;

            for (size_t start = 0; start < arguments.size(); start += chunk)
            {
                const auto count = std::min (chunk, arguments.size() - start);
                const double* in = arguments.data() + start;

                for (size_t i = 0; i < count; ++i)
                    expected[i] = librarySine (in[i]);

                for (int way = 0; way < ways; ++way)
                {
                    if (way < 3)
                        BlockSine::computeWith (allPaths[way], in, sines, (int) count);
                    else
                        BlockSine::compute (in, sines, (int) count);

                    for (size_t i = 0; i < count; ++i)
                        if (bitsOf (sines[i]) != bitsOf (expected[i]) && tallies[way].mismatches++ == 0)
                            tallies[way].firstMismatch = in[i];
                }
            }

            checked += arguments.size();
        }

        void expectNoMismatch (const char* what) const
        {
            const char* names[ways] = { "scalar path", "avx2 path", "avx512 path", "compute()" };

            for (int way = 0; way < ways; ++way)
                EXPECT_EQ (tallies[way].mismatches, 0u)
                    << what << ", " << names[way] << ": " << tallies[way].mismatches << " of " << checked
                    << " differ, first sin (" << hex (tallies[way].firstMismatch) << ")";

            std::printf ("BlockSine: %s: %llu arguments compared on every path\n", what, (unsigned long long) checked);
        }

        static std::string hex (double x)
        {
            char text[64];
            std::snprintf (text, sizeof text, "%a", x);
            return text;
        }

    private:
        static constexpr int ways = 4;
        struct Tally { std::uint64_t mismatches = 0; double firstMismatch = 0.0; };
        Tally tallies[ways];
        std::uint64_t checked = 0;
        double expected[4096], sines[4096];
    };

    /** The x within `steps` doubles of each x in `centres`, both sides. */
    std::vector<double> around (const std::vector<double>& centres, int steps)
    {
        std::vector<double> arguments;

        for (const double centre : centres)
        {
            double below = centre, above = centre;
            arguments.push_back (centre);

            for (int i = 0; i < steps; ++i)
            {
                below = std::nextafter (below, 0.0);
                above = std::nextafter (above, std::numeric_limits<double>::infinity());
                arguments.push_back (below);
                arguments.push_back (above);
            }
        }

        return arguments;
    }

    // The algorithm's regions, by argument: where it stops at x, its Taylor polynomial,
    // the table's sine of x, the table's cosine of pi/2 - x, and the reduction by pi/2
    // (split, since uniform values in the last would hardly reach its small end).
    struct Region { const char* name; double low, high; };
    const Region regions[] = {
        { "tiny", 0.0, 0x1p-26 },
        { "Taylor", 0x1p-26, 0.126 },
        { "table sine", 0.126, 0.85546875 },
        { "table cosine", 0.85546875, 2.426265 },
        { "reduced below 2 pi", 2.426265, 2.0 * M_PI },
        { "reduced below 10^4", 2.0 * M_PI, 1.0e4 },
        { "reduced up to the limit", 1.0e4, BlockSine::highestExact },
    };

    /** Sets the processor's rounding and denormal handling for a scope (x86-64 only). */
    class FloatingPointMode
    {
    public:
        FloatingPointMode (int rounding, bool flushDenormals) : savedRounding (std::fegetround())
        {
            std::fesetround (rounding);
#if defined(__x86_64__)
            savedControl = _mm_getcsr();
            if (flushDenormals)
                _mm_setcsr (savedControl | 0x8040);   // flush to zero, denormals are zero
#else
            (void) flushDenormals;
#endif
        }

        ~FloatingPointMode()
        {
#if defined(__x86_64__)
            _mm_setcsr (savedControl);
#endif
            std::fesetround (savedRounding);
        }

    private:
        int savedRounding;
        unsigned savedControl = 0;
    };

    /** Exposes STK's phase and harmonic count, to take the arguments its tick() gives sin. */
    template <typename Generator>
    class ArgumentTap : public Generator
    {
    public:
        void tickInto (std::vector<double>& arguments)
        {
            arguments.push_back (this->phase_);
            arguments.push_back (this->m_ * this->phase_);
            this->tick();
        }
    };

    template <typename Generator>
    void appendGeneratorArguments (double frequency, double periods, std::vector<double>& arguments)
    {
        ArgumentTap<Generator> generator;
        generator.setFrequency (frequency);
        const auto ticks = (std::int64_t) (periods * stk::Stk::sampleRate() / frequency);
        const std::int64_t stride = std::max<std::int64_t> (1, ticks / 4096);

        for (std::int64_t tick = 0; tick < ticks; ++tick)
        {
            if (tick % stride == 0)
                generator.tickInto (arguments);
            else
                generator.tick();
        }
    }

    // The doubles below the limit closest, relative to their size, to a whole number of
    // quarter turns (a search over every quarter turn up to the limit).
    const double nearestToQuarterTurns[] = {
        0x1.b951f1572eba5p+23, 0x1.b951f1572eba5p+24, 0x1.b951f1572eba5p+25, 0x1.683c41e3558e3p+26,
        0x1.1726926f7c621p+25, 0x1.1726926f7c621p+26, 0x1.4456bdcf64b08p+24, 0x1.4456bdcf64b08p+25,
        0x1.4456bdcf64b08p+26, 0x1.e6821cb71708cp+25, 0x1.8c21c5f7466bep+25, 0x1.8c21c5f7466bep+26,
    };

    // Arguments whose result changes when one of the library's fused multiply-adds is
    // done as a multiply and an add instead (found with a copy of the replica that
    // splits one at a time): the Taylor polynomial's last step and both of its tail
    // terms, and the sine's and the cosine's table corrections. The other fusions change
    // fewer than one result in 10^7.
    const double fusionWitnesses[] = {
        0x1.fd387495466abp-4,                                                              // Taylor
        0x1.9cd93ef171fe8p+1, 0x1.531348b1077bfp+7, 0x1.9ca1bf1013cd8p+24,                 // Taylor tail
        0x1.82ec4d2998f81p+1, 0x1.750cb6ff27108p+11, 0x1.364f3f02e427bp+22,
        0x1.7caba057c96bap-2, 0x1.79316149de4d6p+2, 0x1.289727791ad48p+13, 0x1.97c5f15870d71p+23, // sine
        0x1.87cdee46a8dbp-3, 0x1.71bd09d85dbaap-2, 0x1.87ede788ebd06p+2, 0x1.2dbd7d94dd88ap+12,
        0x1.174891bcd4d0cp+0, 0x1.1cf52b7ba0ff7p+2, 0x1.3c5bed0bc01b2p+5, 0x1.36b4e49faaef3p+26,  // cosine
        0x1.3475b6c4cf1dp+1, 0x1.465e2120f4d48p+2, 0x1.dcfc0d00bbddp+4, 0x1.cb3dd110e153ap+24,
    };

    using Quad = __float128;

    /** sin or cos of x by its series, in quadruple precision. */
    Quad series (Quad x, bool sine)
    {
        Quad term = sine ? x : (Quad) 1, sum = term;

        for (int n = 1; n < 40; ++n)
        {
            const int a = sine ? 2 * n : 2 * n - 1;
            term = -term * x * x / (Quad) (a * (a + 1));
            sum += term;
        }

        return sum;
    }

    /** pi/2 in quadruple precision: Newton's steps towards the zero of cos. */
    Quad quadHalfPi()
    {
        Quad x = M_PI_2;

        for (int step = 0; step < 3; ++step)
            x += series (x, false) / series (x, true);

        return x;
    }

    const Quad halfPi = quadHalfPi();

    constexpr const char* notThisLibrary =
        "this C library's sin is not the build BlockSine replicates (glibc 2.36's FMA build): every path is sin itself "
        "here, and comparing it with itself proves nothing";
}

// Where the library answers from its FMA build the replica must be in use (otherwise the
// proofs below would compare the library with itself), and nowhere else. The build shows
// in one result that its build without FMA rounds the other way; to see the fallback, run
// these tests with GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2.
TEST (BlockSine, IsUsedExactlyWhereTheLibraryTakesItsFmaBuild)
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    const volatile double telling = 0x1.edccf9dcd95b2p-4;   // volatile: the library's sin, not the compiler's
    const bool fmaBuild = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma")
                       && bitsOf (librarySine (telling)) == bitsOf (0x1.ec9afc3bb5baep-4);

    const bool avx512 = __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq");

    for (const auto path : allPaths)
        EXPECT_EQ (BlockSine::isAvailable (path), fmaBuild && (path != BlockSine::Path::avx512 || avx512)) << nameOf (path);

    if (! fmaBuild)
        std::printf ("BlockSine: the library's sin is not its FMA build here; every path is the library's\n");
#endif
}

// Each step of the table: the head the nearest double to sin or cos of i/128, head and
// tail together within 2^-107 of it. (22 of the library's tails are not the nearest double
// to the rest; their last bits change a result far too rarely for the proofs below to
// see, which is why the table carries the library's own values.)
TEST (BlockSine, TableHoldsSineAndCosineOfEachStep)
{
    for (int i = 0; i < BlockSine::tableRows; ++i)
    {
        const auto& row = BlockSine::table[i];
        const Quad x = (Quad) i / 128;

        for (const bool sine : { true, false })
        {
            const Quad exact = series (x, sine);
            const double head = sine ? row.sine : row.cosine;
            const double tail = sine ? row.sineTail : row.cosineTail;

            EXPECT_EQ (bitsOf (head), bitsOf ((double) exact)) << (sine ? "sin" : "cos") << " (" << i << "/128)";
            const Quad error = (Quad) head + (Quad) tail - exact;
            EXPECT_LE (std::fabs ((double) error), 0x1p-107) << (sine ? "sin" : "cos") << " (" << i << "/128)";
        }
    }
}

// Every limit between the algorithm's branches, the table's rounding points, the
// quarter turns and the Taylor limit around them, and where each fusion shows, each with
// its nearest doubles.
TEST (BlockSine, MatchesTheLibraryAroundEveryBoundaryAndWhereEachFusionShows)
{
    if (! BlockSine::isAvailable (BlockSine::Path::scalar))
        GTEST_SKIP() << notThisLibrary;

    std::vector<double> centres { 0.0, 0x1p-1074, 0x1p-1022, 0x1p-26, 0.126, 0.85546875, 2.426265, 0x1.368fdp+1,
                                  M_PI, 2.0 * M_PI, 105414350.0, BlockSine::highestExact };

    // Rows i/128 and the roundings between them, directly, as pi/2 - x and after reduction.
    const std::vector<double> quarterTurns { 1.0, 2.0, 3.0, 4.0, 5.0, 101.0, 4096.0, 65535.0, 1.0e6, 6.7e7 };

    for (int half = 0; half <= 2 * BlockSine::tableRows; ++half)
    {
        const Quad step = (Quad) half / 256;
        centres.push_back ((double) step);
        centres.push_back ((double) (halfPi - step));

        for (const double n : quarterTurns)
        {
            centres.push_back ((double) (n * halfPi + step));
            centres.push_back ((double) (n * halfPi - step));
        }
    }

    // Quarter turns up to the limit, where the quadrant changes, and the Taylor limit
    // and the octant around them.
    for (double n = 1.0; n < 67108864.0; n = std::ceil (n * 1.05))
        for (const Quad offset : { (Quad) 0, (Quad) 0.126, (Quad) -0.126, halfPi / 2, -halfPi / 2 })
            centres.push_back ((double) (n * halfPi + offset));

    // Where the reduction cancels the most.
    for (const double x : nearestToQuarterTurns)
        centres.push_back (x);

    for (const double x : fusionWitnesses)
        centres.push_back (x);

    Proof proof;
    proof.check (around (centres, 4));
    proof.expectNoMismatch ("boundaries");
}

// Random arguments in each region, spread evenly in value and evenly in bit pattern.
TEST (BlockSine, MatchesTheLibraryOnRandomArgumentsInEveryRegion)
{
    if (! BlockSine::isAvailable (BlockSine::Path::scalar))
        GTEST_SKIP() << notThisLibrary;

    const int perRegion = sampleSize (1000000);
    std::mt19937_64 random (20261216);
    Proof proof;

    for (const auto& region : regions)
    {
        std::uniform_real_distribution<double> value (region.low, region.high);
        std::uniform_int_distribution<std::uint64_t> pattern (bitsOf (region.low), bitsOf (region.high) - 1);
        std::vector<double> arguments ((size_t) perRegion);

        for (auto& argument : arguments)
            argument = value (random);
        proof.check (arguments);

        for (auto& argument : arguments)
            argument = doubleOf (pattern (random));
        proof.check (arguments);
    }

    proof.expectNoMismatch ("random arguments in every region");
}

// The arguments exactly as STK's band-limited saw and square give them to sin, from the
// lowest note the engine can ask for (MIDI note 0 three octaves down and 120 cents flat,
// 0.953 Hz) to the top of the range, at every device rate, over a whole period.
// The audio thread flushes denormals; other rounding modes must go to the library.
TEST (BlockSine, MatchesTheLibraryOnTheGeneratorsArgumentsInEveryFloatingPointMode)
{
    if (! BlockSine::isAvailable (BlockSine::Path::scalar))
        GTEST_SKIP() << notThisLibrary;

    const double savedRate = stk::Stk::sampleRate();
    std::vector<double> arguments;

    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
    {
        stk::Stk::setSampleRate (rate);

        for (const double frequency : { 0.953, 8.1757989, 27.5, 261.63, 440.0, 3520.0, 15000.0 })
        {
            appendGeneratorArguments<stk::BlitSaw> (frequency, 1.0, arguments);
            appendGeneratorArguments<stk::BlitSquare> (frequency, 1.0, arguments);
        }
    }

    stk::Stk::setSampleRate (savedRate);

    struct Mode { const char* name; int rounding; bool flushDenormals; };
    const Mode modes[] = {
        { "to nearest", FE_TONEAREST, false },
        { "to nearest, denormals flushed", FE_TONEAREST, true },
        { "upward", FE_UPWARD, false },
        { "toward zero", FE_TOWARDZERO, false },
    };

    for (const auto& mode : modes)
    {
        Proof proof;
        {
            FloatingPointMode scoped (mode.rounding, mode.flushDenormals);
            proof.check (arguments);
            proof.check (around ({ 0x1p-1030, 0x1p-27, 0.3, 1.7, 100.0 }, 8));
        }
        const std::string what = std::string ("the generators' arguments, rounding ") + mode.name;
        proof.expectNoMismatch (what.c_str());
    }
}

// Outside the proven range the library answers: in every lane, in the tail, in place.
TEST (BlockSine, LeavesArgumentsOutsideTheRangeToTheLibrary)
{
    if (! BlockSine::isAvailable (BlockSine::Path::scalar))
        GTEST_SKIP() << notThisLibrary;

    const double inf = std::numeric_limits<double>::infinity();
    const double arguments[] = {
        -0.0, -1.0e-300, -0x1p-30, -0.1, -0.5, -1.0, -2.0, -3.0, -1.0e6,              // negative
        std::nextafter (BlockSine::highestExact, inf), 105414350.0, 1.0e9, 1.0e300,  // above
        inf, -inf, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
        0.0, 0x1p-1074, 0.05, 0.5, 1.5, 3.0, 1.0e6,                                   // inside, mixed in
    };
    constexpr int count = (int) (sizeof (arguments) / sizeof (arguments[0]));

    // Every offset, so each argument passes through every lane and through the tail.
    for (int offset = 0; offset < 8; ++offset)
    {
        const std::vector<double> in (arguments + offset, arguments + count);
        Proof proof;
        proof.check (in);
        proof.expectNoMismatch ("outside the range");

        for (const auto path : allPaths)
        {
            std::vector<double> values = in;
            BlockSine::computeWith (path, values.data(), values.data(), (int) values.size());

            for (size_t i = 0; i < in.size(); ++i)
                EXPECT_EQ (bitsOf (values[i]), bitsOf (librarySine (in[i])))
                    << nameOf (path) << " in place: sin (" << Proof::hex (in[i]) << ") gave " << values[i];
        }
    }
}
