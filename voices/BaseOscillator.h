// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filters/BPF.h"
#include "filters/HPF.h"
#include "filters/LPF.h"
#include "engine/FloatParameter.h"
#include "VoiceEnvelope.h"

#include <juce_audio_basics/juce_audio_basics.h>

class ParameterSet;

/** The synthesiser voice of every oscillator strip. It owns the note's amplitude and
    filter envelopes and one filter of each type, works out the note's frequency from
    the strip's octave shift and detune, and renders
        waveshape x velocity x level x amplitude envelope -> selected filter
    into every output channel. The waveshape comes from the subclass.

    Every voice of every strip reads the same parameter records, and each smoothing
    read moves a record one step, so the order and number of reads in
    updateParameters() and the filters are part of the sound.

    Envelopes and generator count time in samples of the engine's own device rate, not
    of STK's one process-wide rate: two engines at different rates in one process each
    keep their pitches and times, and nothing here writes anything process-wide.

    Audio thread only, apart from construction and destruction. The render path
    allocates nothing and takes no lock. */
class BaseOscillator : public juce::SynthesiserVoice
{
public:
    BaseOscillator (ParameterSet& parameters, int oscillator);

    bool canPlaySound (juce::SynthesiserSound* sound) override = 0;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound,
                    int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    /** Next raw sample of the generator. */
    virtual float renderWaveshape() = 0;
    /** Sets the generator's frequency in Hz; always positive. */
    virtual void setSTKFreq (float frequency) = 0;
    /** Returns the generator to its start phase. */
    virtual void resetSTKGen() = 0;
    /** The next `count` raw samples of the generator, as many calls of renderWaveshape()
        would give them; after the three above, so their slots stay where they were. A
        generator that can work out a stretch faster overrides it. */
    virtual void renderWaveshapes (float* samples, int count);

    /** What reaches the mix for a filtered sample: magnitudes of 1e-15 or less, of 1e15
        or more, and NaN become silence. */
    static float guardOutput (float sample);

    /** The note-on velocity of the note this voice plays (0..1). */
    float getNoteVelocity() const noexcept { return velocity; }

    /** Under the synthesiser's lock (message or audio thread; allocates nothing), on a
        voice just started for the note `previous` plays (a voice of another waveshape):
        carries the note on where `previous` left it, both envelopes included, fading its
        own output in over `fadeSamples` while `previous` fades out. */
    void takeOverNote (const BaseOscillator& previous, int fadeSamples);

    /** Under the synthesiser's lock, on a voice taken out of its synthesiser: from the next sample its output falls to silence over `fadeSamples`,
        so the note it leaves does not end in a click. Meanwhile it reads no parameter
        (it keeps the values it last read), so the voices that stay sound as they would
        have without it. */
    void fadeOut (int fadeSamples);

    /** True once a voice sent to fadeOut() has nothing left to add. */
    bool hasFadedOut() const noexcept { return fade == Fade::finished; }

    /** Under the synthesiser's lock, on a voice no synthesiser plays (faded out, or cut
        short): forgets its note and stands silent as a new voice does, envelopes idle,
        generator at its start, filters empty, so it can be installed again. Allocates
        nothing. */
    void returnToRest();

protected:
    void updateParameters();

    /** The rate, in Hz, that the generator is to be tuned for in setSTKFreq(): the
        engine's device rate, as last seen by this voice. */
    double generatorRate() const noexcept { return amplitudeEnvelope.getSampleRate(); }

    ParameterSet& parameters;
    const int oscillator;

    float velocity = 0.0f;
    float level = 0.0f;
    float noteFrequency = 440.0f;
    float detune = 0.0f;          // octaves
    int octave = 0;
    bool frequencyNeedsUpdate = false;

    VoiceEnvelope amplitudeEnvelope;
    VoiceEnvelope filterEnvelope;

    LPF lowPass;
    HPF highPass;
    BPF bandPass;

    float depth = 0.0f;
    float baseCutoff = 20000.0f;
    bool filterFollowsEnvelope = false;
    bool depthPositive = false;
    int filterType = 0;
    bool resetPending = false;

private:
    enum class Fade { none, in, out, finished };

    BiQuadFilter& selectedFilter();
    void applyFade (float* samples, int length);
    void beginFade (Fade direction, float fromGain, int fadeSamples);
    float currentFadeGain() const;
    /** Returns the release time read, in seconds. */
    double readEnvelopeTimes (VoiceEnvelope& envelope, FloatParameter& attack, FloatParameter& decay,
                              FloatParameter& sustain, FloatParameter& release);
    double engineRate() const noexcept;
    void followEngineRate();
    void resetVoice();
    void updateFrequency();
    float sweptCutoff (float filterEnvelopeValue) const;
    bool renderRun (juce::AudioBuffer<float>& buffer, int position, int count, BiQuadFilter& filter);
    int renderAmplitudeEnvelope (float* envelopeValues, int count, bool& ended);
    void renderInputs (float* samples, const float* envelopeValues, int count);
    template <bool stepsParameters>
    void renderSweepSettings (float* cutoffs, float* resonances, float* rates, int count);
    void freeVoice();

    static void retrigger (VoiceEnvelope& envelope, double shortReleaseTime, double releaseTime);

    // The release times last read from the parameters, in seconds, for a retrigger to
    // put back.
    double amplitudeReleaseTime;
    double filterReleaseTime;

    // The engine's rate when the generator was last tuned; a device of another rate
    // retunes it.
    double generatorSampleRate = 0.0;

    // A gain ramp over the output while a note passes between voices of two waveshapes:
    // sample n of the fade has the gain fadeFrom + (fadeTo - fadeFrom) * n / fadeLength.
    Fade fade = Fade::none;
    float fadeFrom = 1.0f;
    float fadeTo = 1.0f;
    int fadeLength = 0;
    int fadePosition = 0;

    JUCE_DECLARE_NON_COPYABLE (BaseOscillator)
};
