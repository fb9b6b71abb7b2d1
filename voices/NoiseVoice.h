#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class Audio;

/** Placeholder noise voice: silent until the oscillator voices land. */
class NoiseVoice : public juce::SynthesiserVoice
{
public:
    NoiseVoice (Audio& audio, int oscillator);

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int, float, juce::SynthesiserSound*, int) override {}
    void stopNote (float, bool) override { clearCurrentNote(); }
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>&, int, int) override {}

private:
    Audio& audio;
    int oscillator;
};
