// SPDX-License-Identifier: GPL-3.0-or-later
// Compiled with optimisation even in debug builds (tests/CMakeLists.txt): the first test
// walks over a hundred million arguments.

#include "filters/BlockTangent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

namespace
{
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

    bool sameFloat (float a, float b)
    {
        return bitsOf (a) == bitsOf (b) || (std::isnan (a) && std::isnan (b));
    }

    float libraryTangent (float x) { return std::tan (x); }


    const BlockTangent::Path allPaths[] = { BlockTangent::Path::scalar, BlockTangent::Path::vector,
                                            BlockTangent::Path::avx2 };

    const char* nameOf (BlockTangent::Path path)
    {
        switch (path)
        {
            case BlockTangent::Path::scalar: return "scalar";
            case BlockTangent::Path::vector: return "vector";
            case BlockTangent::Path::avx2:   return "avx2";
        }
        return "";
    }

    constexpr const char* notThisLibrary =
        "this C library's tanf is not the one BlockTangent replicates (glibc 2.36's): every path is tanf itself here, "
        "and comparing it with itself proves nothing";
}

// Where the library's tanf is the one replicated, the replica must be in use (or the
// proofs below would compare the library with itself), and nowhere else. The library
// shows itself in one result that a correctly rounded tangent rounds the other way.
TEST (BlockTangent, IsUsedExactlyWhereTheLibraryAnswersAsTheReplica)
{
    const volatile float telling = 0x1.943f34p-10f;   // volatile: the library's tanf, not the compiler's
    const bool replicatedLibrary = bitsOf (libraryTangent (telling)) == bitsOf (0x1.943f48p-10f);

    EXPECT_EQ (BlockTangent::isAvailable (BlockTangent::Path::scalar), replicatedLibrary);
    EXPECT_EQ (BlockTangent::isAvailable (BlockTangent::Path::vector), replicatedLibrary);

    if (! replicatedLibrary)
    {
        // Every way through is tanf's, whatever the argument.
        const float arguments[] = { 0x1.943f34p-10f, 0.1f, 0.7f, 0x1.4ccd0cp+0f, 1.5f, 3.0f, -0.2f };
        float tangents[std::size (arguments)];

        for (const auto path : allPaths)
        {
            BlockTangent::computeWith (path, arguments, tangents, (int) std::size (arguments));

            for (size_t i = 0; i < std::size (arguments); ++i)
                EXPECT_TRUE (sameFloat (tangents[i], libraryTangent (arguments[i]))) << nameOf (path) << ": tan (" << arguments[i] << ")";
        }

        std::printf ("BlockTangent: the library's tanf is not the replicated one here; every path is the library's\n");
    }
}

// Every float the filters can ask for (20 Hz at 384 kHz up to 0.49 of any rate), and
// some margin: every path the processor has must give tanf's own result.
TEST (BlockTangent, MatchesTheLibraryForEveryArgumentInTheProvenRange)
{
    if (! BlockTangent::isAvailable (BlockTangent::Path::scalar))
        GTEST_SKIP() << notThisLibrary;

    constexpr int chunk = 4096;
    std::vector<float> arguments (chunk), expected (chunk), tangents (chunk);

    const std::uint32_t first = bitsOf (BlockTangent::lowestExact);
    const std::uint32_t last = bitsOf (BlockTangent::highestExact);
    ASSERT_LE (BlockTangent::lowestExact, (float) (20.0 * 3.141592653589793 / 384000.0));
    ASSERT_GE (BlockTangent::highestExact, (float) (0.49 * 3.141592653589793));

    struct Tally { std::uint64_t mismatches = 0; float firstMismatch = 0.0f; };
    Tally tallies[3];
    std::uint64_t checked = 0;

    for (std::uint64_t start = first; start <= last; start += chunk)
    {
        const int count = (int) std::min<std::uint64_t> (chunk, (std::uint64_t) last + 1 - start);

        for (int i = 0; i < count; ++i)
        {
            arguments[(size_t) i] = floatOf ((std::uint32_t) (start + (std::uint64_t) i));
            expected[(size_t) i] = libraryTangent (arguments[(size_t) i]);
        }

        for (const auto path : allPaths)
        {
            if (! BlockTangent::isAvailable (path))
                continue;

            BlockTangent::computeWith (path, arguments.data(), tangents.data(), count);
            auto& tally = tallies[(int) path];

            for (int i = 0; i < count; ++i)
                if (! sameFloat (tangents[(size_t) i], expected[(size_t) i]) && tally.mismatches++ == 0)
                    tally.firstMismatch = arguments[(size_t) i];
        }

        checked += (std::uint64_t) count;
    }

    EXPECT_EQ (checked, (std::uint64_t) last - first + 1);

    for (const auto path : allPaths)
    {
        if (! BlockTangent::isAvailable (path))
        {
            std::printf ("BlockTangent: this processor has no %s path to check\n", nameOf (path));
            continue;
        }

        const auto& tally = tallies[(int) path];
        EXPECT_EQ (tally.mismatches, 0u) << nameOf (path) << " path, first at " << tally.firstMismatch;
    }
}

// Outside the proven range the library answers, in the vector lanes and in the tail.
TEST (BlockTangent, LeavesArgumentsOutsideTheRangeToTheLibrary)
{
    if (! BlockTangent::isAvailable (BlockTangent::Path::scalar))
        GTEST_SKIP() << notThisLibrary;

    const float inf = std::numeric_limits<float>::infinity();
    const float arguments[] = {
        0.0f, -0.0f, 1.0e-45f, 1.0e-30f, 1.0e-5f, 0x1p-13f * 0.999f,   // below
        -0.3f, -1.0f, -1.5f,                                           // negative
        1.5400001f, 1.5707963f, 1.5707964f, 2.0f, 3.0f, 100.0f, 1.0e10f, 3.0e38f, // above
        inf, -inf, std::numeric_limits<float>::quiet_NaN(),
        0.001f, 0.7853982f, 1.2f,                                      // inside, mixed in
    };
    constexpr int count = (int) (sizeof (arguments) / sizeof (arguments[0]));

    // Every offset, so each argument passes through every lane and through the tail.
    for (const auto path : allPaths)
        for (int offset = 0; offset < 8; ++offset)
        {
            std::vector<float> in (arguments + offset, arguments + count), out (in.size());
            BlockTangent::computeWith (path, in.data(), out.data(), (int) in.size());

            for (size_t i = 0; i < in.size(); ++i)
                EXPECT_TRUE (sameFloat (out[i], libraryTangent (in[i])))
                    << nameOf (path) << ": tan (" << in[i] << ") gave " << out[i] << " instead of " << libraryTangent (in[i]);

            // In place, as the filters call it.
            std::vector<float> values = in;
            BlockTangent::computeWith (path, values.data(), values.data(), (int) values.size());

            for (size_t i = 0; i < in.size(); ++i)
                EXPECT_TRUE (sameFloat (values[i], libraryTangent (in[i])))
                    << nameOf (path) << " in place: tan (" << in[i] << ") gave " << values[i] << " instead of " << libraryTangent (in[i]);
        }
}

TEST (BlockTangent, WorksInPlace)
{
    if (! BlockTangent::isAvailable (BlockTangent::Path::scalar))
        GTEST_SKIP() << notThisLibrary;

    std::vector<float> values { 0.1f, 0.5f, 0.9f, 1.3f, 1.5f, 0.01f, 0.7f };
    const std::vector<float> arguments = values;
    BlockTangent::compute (values.data(), values.data(), (int) values.size());

    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_TRUE (sameFloat (values[i], libraryTangent (arguments[i])));
}
