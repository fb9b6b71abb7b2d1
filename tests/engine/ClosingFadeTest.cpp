// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SynthTestRig.h"

#include <gtest/gtest.h>

TEST (ClosingFade, TheOutputRampsToSilenceOverAFewMillisecondsWithoutAClick)
{
    // A chord sounds when the engine is asked to close. The same session rendered
    // without the request gives what the fade acts on: from the next block the output
    // is that sound times a line falling to exactly 0, then silence.
    struct Case { double rate; int block; };
    const Case cases[] = { { 44100.0, 64 }, { 44100.0, 1024 }, { 96000.0, 256 }, { 48000.0, 100 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, blocks of " + juce::String (c.block));
        const int sounding = ((int) (0.25 * c.rate) / c.block + 1) * c.block;   // a block boundary in the sustain
        const int fade = (int) std::ceil (Audio::closingFadeSeconds * c.rate);
        const int total = sounding + fade + 10 * c.block;

        auto session = [&] (bool close)
        {
            testrig::SynthRig rig (c.rate);
            rig.soloOscillator (0);
            for (int note : { 57, 64, 69 })
                rig.noteOn (0, note);

            auto out = rig.render (sounding, c.block);
            EXPECT_FALSE (rig.audio.hasFadedOut());

            if (close)
                rig.audio.fadeOutOutput();

            const auto rest = rig.render (total - sounding, c.block);
            out.insert (out.end(), rest.begin(), rest.end());
            EXPECT_EQ (rig.audio.hasFadedOut(), close);
            return out;
        };

        const auto plain = session (false);
        const auto closed = session (true);

        ASSERT_GT (testrig::rms (plain, sounding - 4000, sounding), 0.1) << "notes sound when the close comes";

        for (int i = 0; i < sounding; ++i)
            ASSERT_EQ (closed[(size_t) i], plain[(size_t) i]) << "sample " << i << " before the request";

        for (int n = 1; n <= fade; ++n)
        {
            const size_t i = (size_t) (sounding + n - 1);
            const float gain = 1.0f - (float) n / (float) fade;
            ASSERT_NEAR (closed[i], plain[i] * gain, 1.0e-6f) << "sample " << n << " of the fade";
        }

        for (size_t i = (size_t) (sounding + fade - 1); i < closed.size(); ++i)
            ASSERT_EQ (closed[i], 0.0f) << "sample " << i << " after the fade";

        const float steady = testrig::largestSecondDifference (plain, sounding - 4000, sounding);
        EXPECT_LE (testrig::largestSecondDifference (closed, sounding - 2, sounding + fade + 2), 2.0f * steady);
    }
}
