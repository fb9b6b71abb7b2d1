// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SynthTestRig.h"

#include <gtest/gtest.h>

#include <stk/Stk.h>

#include <memory>
#include <vector>

// A plug-in host that freezes or bounces a track at another rate runs two instances of
// the synth in one process. STK keeps one sample rate for the whole process; each
// engine must still time and tune its voices by its own device.

namespace
{
    using testrig::SynthRig;

    constexpr int a4 = 69;
    constexpr int blockSize = 256;

    /** One engine playing A4 for a quarter of a second, released, rendered for half a
        second in blocks; remembers its output and when the voice went free. The filter
        follows its envelope, so both envelopes' timing shows in the samples. */
    struct Performance
    {
        Performance (double deviceRate, int waveshape)
            : rate (deviceRate), rig (deviceRate)
        {
            rig.audio.setWaveshape (0, waveshape);
            rig.soloOscillator (0);
            SynthRig::settle (*rig.audio.filterCutoff, 1000);
            SynthRig::settle (*rig.audio.filterDepth, 0.5f);
            rig.noteOn (0, a4);
            rig.noteOff (noteOffAt(), a4);
        }

        int noteOffAt() const { return (int) (0.25 * rate); }
        bool finished() const { return rig.getPosition() >= (int) (0.5 * rate); }

        void renderBlock()
        {
            const auto block = rig.render (blockSize);
            samples.insert (samples.end(), block.begin(), block.end());

            if (freedAt < 0 && rig.getPosition() > noteOffAt() && ! rig.oscillatorBusy (0))
                freedAt = rig.getPosition();
        }

        const double rate;
        SynthRig rig;
        std::vector<float> samples;
        int freedAt = -1;   // the end of the first block in which the voice was free
    };

    std::unique_ptr<Performance> playedAlone (double rate, int waveshape)
    {
        auto performance = std::make_unique<Performance> (rate, waveshape);

        while (! performance->finished())
            performance->renderBlock();

        return performance;
    }
}

TEST (EnginesAtTwoRates, EachPlaysAtItsOwnRateExactlyAsIfAlone)
{
    // STK's own rate is set to neither engine's: the engines must not read it, and
    // must not write it.
    testrig::StkRateRestorer restoreRate;
    stk::Stk::setSampleRate (22050.0);

    struct Case { const char* name; int waveshape; bool fastFirst; };
    const Case cases[] = {
        { "sine, 44.1 kHz prepared first", 0, false },
        { "sine, 96 kHz prepared first", 0, true },
        { "square, 44.1 kHz prepared first", 1, false },
        { "saw, 96 kHz prepared first", 2, true },
        { "saw, 44.1 kHz prepared first", 2, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto slowAlone = playedAlone (44100.0, c.waveshape);
        const auto fastAlone = playedAlone (96000.0, c.waveshape);

        // The second engine is prepared while the first one's note sounds, as a host
        // starting a bounce does, then both render in turns.
        std::unique_ptr<Performance> slow, fast;
        auto& first = c.fastFirst ? fast : slow;
        auto& second = c.fastFirst ? slow : fast;
        first = std::make_unique<Performance> (c.fastFirst ? 96000.0 : 44100.0, c.waveshape);

        for (int i = 0; i < 8; ++i)
            first->renderBlock();

        second = std::make_unique<Performance> (c.fastFirst ? 44100.0 : 96000.0, c.waveshape);

        while (! slow->finished() || ! fast->finished())
        {
            if (! slow->finished())
                slow->renderBlock();
            if (! fast->finished())
                fast->renderBlock();
        }

        EXPECT_TRUE (slow->samples == slowAlone->samples) << "the 44.1 kHz engine sounded different beside the other";
        EXPECT_TRUE (fast->samples == fastAlone->samples) << "the 96 kHz engine sounded different beside the other";
        EXPECT_EQ (slow->freedAt, slowAlone->freedAt);
        EXPECT_EQ (fast->freedAt, fastAlone->freedAt);

        // And right in themselves: A4 at 440 Hz (the filter sweeping through its attack
        // shifts the zero crossings a little), freed the release time (0.1 s) after
        // the note-off, each in its own samples.
        for (const auto* p : { slow.get(), fast.get() })
        {
            SCOPED_TRACE (p->rate);
            const auto from = (std::size_t) (0.12 * p->rate), to = (std::size_t) p->noteOffAt();
            EXPECT_NEAR (testrig::measureFrequency (p->samples, from, to, p->rate), 440.0, 0.5);
            EXPECT_NEAR (p->freedAt - p->noteOffAt(), 0.1 * p->rate, blockSize);
        }
    }

    EXPECT_EQ (stk::Stk::sampleRate(), 22050.0) << "an engine wrote STK's process-wide rate";
}
