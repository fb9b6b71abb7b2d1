// SPDX-License-Identifier: GPL-3.0-or-later
#include "BaseOscillator.h"

#include "engine/ParameterSet.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double referencePitch = 440.0;
    constexpr double amplitudeRetriggerRelease = 0.00001; // s
    constexpr double shortestEnvelopeTime = amplitudeRetriggerRelease;
    constexpr double filterRetriggerRelease = 0.001;      // s
    constexpr float centsPerOctave = 1200.0f;
    constexpr float sweepTop = 20000.0f;                  // Hz, also the cutoff after a reset
    constexpr double sweepBottom = 20.0;                  // Hz
    constexpr float silenceBelow = 1.0e-15f;
    constexpr float overloadFrom = 1.0e15f;

    // Only a preset file can carry a time of zero or less, or a non-finite one. STK would
    // refuse it with a message on stderr from the audio thread; such a time acts as the
    // shortest one the voice itself uses instead.
    double usableTime (float seconds)
    {
        return (std::isfinite (seconds) && seconds > 0.0f) ? (double) seconds : shortestEnvelopeTime;
    }

    double usableSustain (float sustainLevel)
    {
        return sustainLevel > 0.0f ? (double) sustainLevel : 0.0; // NaN and negatives: no sustain
    }
}

BaseOscillator::BaseOscillator (ParameterSet& p, int k)
    : parameters (p),
      oscillator (juce::jlimit (0, ParameterSet::numOscillators - 1, k)),
      amplitudeEnvelope (engineRate()),
      filterEnvelope (engineRate()),
      lowPass (p),
      highPass (p),
      bandPass (p),
      amplitudeReleaseTime (usableTime (p.aRelease->defaultValue)),
      filterReleaseTime (usableTime (p.fRelease->defaultValue))
{
}

//==============================================================================
void BaseOscillator::startNote (int midiNoteNumber, float newVelocity, juce::SynthesiserSound*, int)
{
    followEngineRate();
    noteFrequency = (float) juce::MidiMessage::getMidiNoteInHertz (midiNoteNumber, referencePitch);
    frequencyNeedsUpdate = true;
    velocity = newVelocity;

    retrigger (amplitudeEnvelope, amplitudeRetriggerRelease, amplitudeReleaseTime);
    retrigger (filterEnvelope, filterRetriggerRelease, filterReleaseTime);
}

void BaseOscillator::retrigger (VoiceEnvelope& envelope, double shortReleaseTime, double releaseTime)
{
    // A sounding envelope is sent to release first: that sets its target to 0, so the
    // key-on below attacks towards 1 again from wherever the level stands, without a jump.
    if (envelope.getState() != stk::ADSR::IDLE)
    {
        envelope.setReleaseTime (shortReleaseTime);
        envelope.keyOff();
        envelope.keyOn();

        // The short time serves that key-off only. STK keeps it for the next one, so a
        // stop arriving before the next block refreshes the times would fall to 0 in a
        // single sample: a click. The parameters' release time goes back at once.
        envelope.setReleaseTime (releaseTime);
        return;
    }

    envelope.keyOn();
}

void BaseOscillator::takeOverNote (const BaseOscillator& previous, int fadeSamples)
{
    velocity = previous.velocity;
    noteFrequency = previous.noteFrequency;
    frequencyNeedsUpdate = true;

    // The envelopes go on from where they stand, so the note keeps its level and its
    // place in attack, decay, sustain or release; only the waveshape changes.
    amplitudeEnvelope.takeStateFrom (previous.amplitudeEnvelope);
    filterEnvelope.takeStateFrom (previous.filterEnvelope);
    amplitudeReleaseTime = previous.amplitudeReleaseTime;
    filterReleaseTime = previous.filterReleaseTime;
    followEngineRate();

    beginFade (Fade::in, 0.0f, fadeSamples);
}

void BaseOscillator::fadeOut (int fadeSamples)
{
    // From the gain it has now: a voice replaced again while it was still fading in
    // goes down from where it had got to.
    beginFade (Fade::out, currentFadeGain(), fadeSamples);
}

void BaseOscillator::beginFade (Fade direction, float fromGain, int fadeSamples)
{
    fade = direction;
    fadeFrom = fromGain;
    fadeTo = direction == Fade::in ? 1.0f : 0.0f;
    fadeLength = std::max (1, fadeSamples);
    fadePosition = 0;
}

void BaseOscillator::returnToRest()
{
    clearCurrentNote();
    amplitudeEnvelope.rest();
    filterEnvelope.rest();
    resetSTKGen();
    lowPass.clearFilter();
    highPass.clearFilter();
    bandPass.clearFilter();
    fade = Fade::none;
    fadeFrom = fadeTo = 1.0f;
    fadeLength = fadePosition = 0;
}

float BaseOscillator::currentFadeGain() const
{
    switch (fade)
    {
        case Fade::none:     return 1.0f;
        case Fade::finished: return 0.0f;
        default:             return fadeFrom + (fadeTo - fadeFrom) * (float) fadePosition / (float) fadeLength;
    }
}

void BaseOscillator::applyFade (float* samples, int length)
{
    for (int i = 0; i < length; ++i)
    {
        fadePosition = std::min (fadePosition + 1, fadeLength);
        samples[i] *= currentFadeGain();
    }

    if (fadePosition == fadeLength)
        fade = fade == Fade::out ? Fade::finished : Fade::none;
}

void BaseOscillator::stopNote (float, bool)
{
    followEngineRate();

    // The voice stays busy through the release and frees itself once the level is 0.
    amplitudeEnvelope.keyOff();
    filterEnvelope.keyOff();
}

//==============================================================================
void BaseOscillator::updateParameters()
{
    level = parameters.oscLevel[oscillator]->currentValue();
    amplitudeReleaseTime = readEnvelopeTimes (amplitudeEnvelope, *parameters.aAttack, *parameters.aDecay, *parameters.aSustain, *parameters.aRelease);

    filterType = parameters.filterType->currentValue();
    baseCutoff = (float) parameters.filterCutoff->currentValue();
    depth = parameters.filterDepth->currentValue();

    if (depth == 0.0f)
    {
        filterFollowsEnvelope = false;
        selectedFilter().setCutoff (baseCutoff);
    }
    else
    {
        filterFollowsEnvelope = true;
        depthPositive = depth > 0.0f;
    }

    filterReleaseTime = readEnvelopeTimes (filterEnvelope, *parameters.fAttack, *parameters.fDecay, *parameters.fSustain, *parameters.fRelease);

    const int previousOctave = octave;
    const float previousDetune = detune;
    octave = parameters.octaveShift[oscillator]->currentValue();
    detune = (float) parameters.detuneAmount[oscillator]->currentValue() / centsPerOctave;

    if (octave != previousOctave || detune != previousDetune)
        frequencyNeedsUpdate = true;

    resetPending = parameters.voiceResetPending->currentValue();
}

double BaseOscillator::readEnvelopeTimes (VoiceEnvelope& envelope, FloatParameter& attack, FloatParameter& decay,
                                          FloatParameter& sustain, FloatParameter& release)
{
    // Read in this order whatever happens next: the reads step the shared records.
    const double attackTime = usableTime (attack.currentValue());
    const double decayTime = usableTime (decay.currentValue());
    const double sustainLevel = usableSustain (sustain.currentValue());
    const double releaseTime = usableTime (release.currentValue());

    if (envelope.getState() != stk::ADSR::RELEASE)
    {
        envelope.setAllTimes (attackTime, decayTime, sustainLevel, releaseTime);
        return releaseTime;
    }

    // STK derives a release rate from the sustain level, not from the level at key-off.
    // Setting the release time again mid-release would replace the rate keyOff() worked
    // out, and with the sustain turned down (its smoothed value only creeps towards 0)
    // the release would crawl for hours or never end. The running release keeps its rate.
    envelope.setAttackTime (attackTime);
    envelope.setSustainLevel (sustainLevel);
    envelope.setDecayTime (decayTime);
    return releaseTime;
}

//==============================================================================
void BaseOscillator::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (fade == Fade::finished)
        return;

    followEngineRate();

    // A voice fading out has left its synthesiser and renders on the values it last
    // read: its reads would step the records the remaining voices share.
    if (fade != Fade::out)
    {
        updateParameters();

        if (resetPending)
            resetVoice();
    }

    if (generatorRate() != generatorSampleRate)
        frequencyNeedsUpdate = true;

    if (frequencyNeedsUpdate)
        updateFrequency();

    // The filter type only changes at a block start, so the filter is looked up once.
    auto& filter = selectedFilter();
    const int end = startSample + numSamples;

    // A voice the synthesiser counts as free must add nothing. Its envelope stands at 0,
    // but its filter still holds the last samples of its note, and the one sample the
    // free voice renders per block would let that memory out: sound the synthesiser
    // knows nothing of. It still renders that sample, so the parameter reads stay the same.
    if (! isVoiceActive())
        filter.clearFilter();

    for (int position = startSample; position < end; position += BiQuadFilter::maxRun)
        if (! renderRun (buffer, position, std::min (BiQuadFilter::maxRun, end - position), filter))
            break;
}

double BaseOscillator::engineRate() const noexcept
{
    return (double) parameters.deviceSampleRate->target.load (std::memory_order_relaxed);
}

void BaseOscillator::followEngineRate()
{
    // Before anything turns a time into a rate: a device started at another rate since
    // the last call rescales a running envelope so that it keeps its length in seconds,
    // as STK's own rate change does, and the next block retunes the generator.
    const double rate = engineRate();
    amplitudeEnvelope.setSampleRate (rate);
    filterEnvelope.setSampleRate (rate);
}

void BaseOscillator::resetVoice()
{
    // Only a silent voice is freed. A note started in this very block (a preset chosen
    // while a key goes down) or a release still running keeps its voice, which frees
    // itself when its envelope reaches 0; freed now, it would sound on unseen, and its
    // note-off would find no voice to stop.
    if (amplitudeEnvelope.getState() == stk::ADSR::IDLE)
        clearCurrentNote();

    resetSTKGen();

    auto& filter = selectedFilter();
    filter.clearFilter();
    filter.setCutoff (sweepTop);

    // One flag serves every voice: the first voice to see it performs the reset.
    parameters.voiceResetPending->set (false);
}

void BaseOscillator::updateFrequency()
{
    const double octaveFactor = std::pow (2.0, std::abs (octave));
    const double detuneFactor = std::pow (2.0, (double) detune);
    double frequency;

    if (octave > 0)
        frequency = noteFrequency * octaveFactor * detuneFactor;
    else if (octave == 0)
        frequency = noteFrequency * detuneFactor;
    else
        frequency = noteFrequency * detuneFactor / octaveFactor;

    setSTKFreq ((float) frequency);
    generatorSampleRate = generatorRate();
    frequencyNeedsUpdate = false;
}

bool BaseOscillator::renderRun (juce::AudioBuffer<float>& buffer, int position, int count, BiQuadFilter& filter)
{
    // A stretch at a time: the amplitude envelope first, which says where the note ends,
    // then the generator's samples up to there in one call, then the filter, which takes
    // a moving cutoff's whole stretch at once and works out neighbouring coefficients
    // together. Every sample and every parameter read comes out as it would sample by
    // sample: the envelopes, the generator and the parameter records are separate
    // chains, each still stepped in sample order.
    float samples[BiQuadFilter::maxRun];
    float envelopeValues[BiQuadFilter::maxRun];
    bool ended = false;
    const int length = renderAmplitudeEnvelope (envelopeValues, count, ended);
    renderInputs (samples, envelopeValues, length);

    if (filterFollowsEnvelope)
    {
        float cutoffs[BiQuadFilter::maxRun], resonances[BiQuadFilter::maxRun], rates[BiQuadFilter::maxRun];

        if (fade == Fade::out)
            renderSweepSettings<false> (cutoffs, resonances, rates, length);
        else
            renderSweepSettings<true> (cutoffs, resonances, rates, length);

        filter.filterSweep (cutoffs, resonances, rates, samples, length);
    }
    else
    {
        filter.filterSteady (samples, length);
    }

    for (int i = 0; i < length; ++i)
        samples[i] = guardOutput (samples[i]);

    if (fade != Fade::none)
    {
        applyFade (samples, length);
        ended = ended || fade == Fade::finished;
    }

    for (int channel = buffer.getNumChannels(); --channel >= 0;)
    {
        float* destination = buffer.getWritePointer (channel, position);

        for (int i = 0; i < length; ++i)
            destination[i] += samples[i];
    }

    if (ended)
    {
        freeVoice();
        return false;
    }

    return true;
}

// Stops after the first value that is exactly 0: the voice ends with that sample, and
// nothing after it is rendered or read, the generator's next samples included (the
// noise generator's sequence belongs to the whole process).
int BaseOscillator::renderAmplitudeEnvelope (float* envelopeValues, int count, bool& ended)
{
    for (int i = 0; i < count; ++i)
    {
        envelopeValues[i] = (float) amplitudeEnvelope.tick();

        if (envelopeValues[i] == 0.0f)
        {
            ended = true;
            return i + 1;
        }
    }

    return count;
}

void BaseOscillator::renderWaveshapes (float* samples, int count)
{
    for (int i = 0; i < count; ++i)
        samples[i] = renderWaveshape();
}

void BaseOscillator::renderInputs (float* samples, const float* envelopeValues, int count)
{
    renderWaveshapes (samples, count);

    for (int i = 0; i < count; ++i)
        samples[i] = samples[i] * velocity * level * envelopeValues[i];
}

template <bool stepsParameters>
void BaseOscillator::renderSweepSettings (float* cutoffs, float* resonances, float* rates, int count)
{
    // The filter's two reads per cutoff, the same getQ() and getSampleRate() take, at the
    // moment its setCutoff() would take them; a voice fading out looks without stepping.
    FloatParameter& resonance = *parameters.filterQ;
    FloatParameter& deviceRate = *parameters.deviceSampleRate;

    for (int i = 0; i < count; ++i)
    {
        cutoffs[i] = sweptCutoff ((float) filterEnvelope.tick());
        resonances[i] = stepsParameters ? resonance.currentValue() : resonance.peekValue();
        rates[i] = stepsParameters ? deviceRate.currentValue() : deviceRate.peekValue();
    }
}

float BaseOscillator::sweptCutoff (float filterEnvelopeValue) const
{
    if (depthPositive)
        return baseCutoff + (sweepTop - baseCutoff) * depth * filterEnvelopeValue;

    const double base = baseCutoff;
    return (float) (base - (base - sweepBottom) * std::abs ((double) depth) * (double) filterEnvelopeValue);
}

void BaseOscillator::freeVoice()
{
    resetSTKGen();

    // A voice fading out belongs to no synthesiser. Clearing its note would drop its hold
    // on the old waveshape's sound, which may be the last one: the sound would be deleted
    // here, on the audio thread. It keeps both until the message thread deletes it.
    if (fade == Fade::out || fade == Fade::finished)
    {
        fade = Fade::finished;
        return;
    }

    fade = Fade::none; // silent already: the next note starts at full gain from its attack
    clearCurrentNote();
}

BiQuadFilter& BaseOscillator::selectedFilter()
{
    switch (filterType)
    {
        case 1:  return highPass;
        case 2:  return bandPass;
        default: return lowPass;
    }
}

float BaseOscillator::guardOutput (float sample)
{
    const float magnitude = std::abs (sample);
    return (magnitude > silenceBelow && magnitude < overloadFrom) ? sample : 0.0f;
}
