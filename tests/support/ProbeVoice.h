// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SynthTestRig.h"
#include "voices/BaseOscillator.h"

namespace testrig
{
    /** A voice with a constant waveshape, so the output shows the envelope and the filter
        plainly. It also lets a test look at the filters the voice drives. */
    class ProbeVoice : public BaseOscillator
    {
    public:
        using BaseOscillator::BaseOscillator;

        bool canPlaySound (juce::SynthesiserSound* sound) override { return sound != nullptr; }
        float renderWaveshape() override                           { return waveshapeValue; }
        void setSTKFreq (float frequency) override                 { lastFrequency = frequency; }
        void resetSTKGen() override {}

        BiQuadFilter& filterOfType (int type)
        {
            switch (type)
            {
                case 1:  return highPass;
                case 2:  return bandPass;
                default: return lowPass;
            }
        }

        float waveshapeValue = 1.0f;
        float lastFrequency = 0.0f;
    };

    /** Replaces oscillator k's eight voices with one probe and makes k the only strip
        that renders. */
    inline ProbeVoice& installProbe (SynthRig& rig, int k = 0)
    {
        auto& synth = rig.audio.synthesisers[k];
        synth.clearVoices();
        auto* probe = new ProbeVoice (rig.audio, k);
        synth.addVoice (probe);
        rig.soloOscillator (k);
        return *probe;
    }
}
