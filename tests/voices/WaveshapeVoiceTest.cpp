#include "support/SynthTestRig.h"
#include "engine/NoiseSound.h"
#include "engine/SawSound.h"
#include "engine/SinSound.h"
#include "engine/SquareSound.h"
#include "voices/NoiseVoice.h"
#include "voices/SawVoice.h"
#include "voices/SinVoice.h"
#include "voices/SquareVoice.h"

#include <gtest/gtest.h>

#include <memory>

TEST (WaveshapeVoice, PlaysOnlyItsOwnSound)
{
    testrig::SynthRig rig;
    auto& audio = rig.audio;

    std::unique_ptr<BaseOscillator> voices[] = {
        std::make_unique<SinVoice> (audio, 0), std::make_unique<SquareVoice> (audio, 0),
        std::make_unique<SawVoice> (audio, 0), std::make_unique<NoiseVoice> (audio, 0),
    };

    juce::SynthesiserSound::Ptr sounds[] = { new SinSound(), new SquareSound(), new SawSound(), new NoiseSound() };

    for (int v = 0; v < 4; ++v)
    {
        EXPECT_FALSE (voices[v]->canPlaySound (nullptr)) << "voice " << v;

        for (int s = 0; s < 4; ++s)
            EXPECT_EQ (voices[v]->canPlaySound (sounds[s].get()), v == s) << "voice " << v << ", sound " << s;
    }
}
