// SPDX-License-Identifier: GPL-3.0-or-later
// A user session against the running engine, checked for what the audio callback must
// never do. CTest runs a short one; for the long one:
//     KAV_SOAK_SECONDS=600 build/tests/kav_soak_tests --gtest_filter=Soak.*

#include "SoakSession.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
    // Reads the variable as a number; an unset or empty variable gives the fallback, and text that
    // atof cannot read gives 0.
    double environmentNumber (const char* name, double fallback)
    {
        const char* text = std::getenv (name);
        return text != nullptr && *text != 0 ? std::atof (text) : fallback;
    }

    // SoakSession copies this file into its temporary preset folder as the zero preset every
    // preset starts from.
    juce::File templatePreset()
    {
        return juce::File (KAV_SOURCE_DIR).getChildFile ("resources/resourcesFolder/zeroPreset.xml");
    }

    // Runs before the expectations, so the figures are printed on a failing run as well; the flush
    // keeps them ahead of the test framework's own output.
    void print (const SoakFigures& f, unsigned int seed)
    {
        std::printf ("soak, seed %u: %.1f s of audio in %.1f s (%ld blocks, %ld user actions, %ld device restarts)\n",
                     seed, f.audioSeconds, f.wallSeconds, f.blocks, f.userActions, f.deviceRestarts);
        std::printf ("  in the callback: %ld allocations, %ld frees; ", f.inCallback.allocations, f.inCallback.releases);

        // Framework locks are the ones inside the synthesisers, which the session allows; only the
        // other locks count against the test.
        if (f.locksCounted)
            std::printf ("%ld locks of our own or unknown, %ld of the framework's (the synthesisers')\n",
                         f.inCallback.otherLocks, f.inCallback.frameworkLocks);
        else
            std::printf ("locks not counted under a sanitizer\n");

        std::printf ("  output: %ld non-finite samples, %ld beyond the level ceiling (worst %g), peak %g\n",
                     f.nonFiniteSamples, f.samplesOverCeiling, (double) f.worstOverCeiling, (double) f.peak);
        if (f.samplesOverCeiling > 0)
            std::printf ("  first: %s\n", f.firstOverCeiling.toRawUTF8());

        std::printf ("  hung notes after release: %d%s\n", f.hungNotes, f.hungNoteList.toRawUTF8());
        std::printf ("  render time / block period: worst %.3f (block of %d at %.0f Hz), 99.9 %% of blocks below %.2f, mean %.4f\n",
                     f.worstBlockShare, f.worstBlockSize, f.worstBlockRate, f.blockShare999, f.meanBlockShare);
        std::fflush (stdout);
    }
}

TEST (Soak, AUserSessionNeverAllocatesLocksClipsOrHangsNotes)
{
    // The seed fixes the user's actions, not their timing against the audio, so a rerun with the
    // same seed may still differ.
    const auto seed = (unsigned int) environmentNumber ("KAV_SOAK_SEED", 13);
    const double seconds = environmentNumber ("KAV_SOAK_SECONDS", 30);

    SoakSession session (seed, seconds, templatePreset());
    const auto figures = session.run();
    print (figures, seed);

    // The user stops only once the audio clock reaches the requested seconds, and the release wait
    // adds more after that.
    EXPECT_GE (figures.audioSeconds, seconds);
    EXPECT_EQ (figures.inCallback.allocations, 0);
    EXPECT_EQ (figures.inCallback.releases, 0);
    EXPECT_EQ (figures.inCallback.otherLocks, 0) << "first such mutex at " << figures.inCallback.firstOtherLock;
    EXPECT_EQ (figures.nonFiniteSamples, 0);
    EXPECT_EQ (figures.samplesOverCeiling, 0);
    EXPECT_EQ (figures.hungNotes, 0);
}
