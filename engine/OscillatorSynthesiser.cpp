#include "OscillatorSynthesiser.h"

#include "voices/BaseOscillator.h"

#include <algorithm>

OscillatorSynthesiser::OscillatorSynthesiser()
{
    candidates.ensureStorageAllocated (reservedCandidates);
    fadingVoices.ensureStorageAllocated (maxFadingVoices + 8);
}

OscillatorSynthesiser::~OscillatorSynthesiser() = default;

void OscillatorSynthesiser::setMinimumRenderingSubdivisionSize (int numSamples, bool shouldBeStrict) noexcept
{
    juce::Synthesiser::setMinimumRenderingSubdivisionSize (numSamples, shouldBeStrict);
    minimumSubBlockSize = numSamples;
    subBlockSubdivisionIsStrict = shouldBeStrict;
}

void OscillatorSynthesiser::renderNextBlock (juce::AudioBuffer<float>& outputAudio, const juce::MidiBuffer& inputMidi,
                                             int startSample, int numSamples)
{
    renderWithEvents (outputAudio, inputMidi, startSample, numSamples);
}

void OscillatorSynthesiser::renderNextBlock (juce::AudioBuffer<double>& outputAudio, const juce::MidiBuffer& inputMidi,
                                             int startSample, int numSamples)
{
    renderWithEvents (outputAudio, inputMidi, startSample, numSamples);
}

template <typename FloatType>
void OscillatorSynthesiser::renderWithEvents (juce::AudioBuffer<FloatType>& outputAudio, const juce::MidiBuffer& inputMidi,
                                              int startSample, int numSamples)
{
    // The framework's sub-block rule, unchanged: an event closer than the minimum
    // sub-block to the last split is handled without rendering in between, except that
    // the first split of a block may be shorter (unless the subdivision is strict).
    jassert (getSampleRate() != 0);
    const bool hasChannels = outputAudio.getNumChannels() > 0;
    auto event = inputMidi.findNextSamplePosition (startSample);
    bool firstEvent = true;

    const juce::ScopedLock sl (lock);

    for (; numSamples > 0 && event != inputMidi.cend(); ++event)
    {
        const auto metadata = *event;
        const int samplesToEvent = metadata.samplePosition - startSample;

        if (samplesToEvent >= numSamples)
            break;   // at or after the block's end: handled once, below

        if (samplesToEvent < ((firstEvent && ! subBlockSubdivisionIsStrict) ? 1 : minimumSubBlockSize))
        {
            handleMidiEvent (metadata.getMessage());
            continue;
        }

        firstEvent = false;

        if (hasChannels)
            renderVoices (outputAudio, startSample, samplesToEvent);

        handleMidiEvent (metadata.getMessage());
        startSample += samplesToEvent;
        numSamples -= samplesToEvent;
    }

    if (numSamples > 0 && hasChannels)
        renderVoices (outputAudio, startSample, numSamples);

    for (; event != inputMidi.cend(); ++event)
        handleMidiEvent ((*event).getMessage());
}

void OscillatorSynthesiser::renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    juce::Synthesiser::renderVoices (buffer, startSample, numSamples);

    for (auto* voice : fadingVoices)
        voice->renderNextBlock (buffer, startSample, numSamples); // nothing once faded out
}

void OscillatorSynthesiser::replaceVoicesAndSound (juce::Array<juce::SynthesiserVoice*> newVoices,
                                                   juce::SynthesiserSound* newSound)
{
    const juce::ScopedLock sl (lock);

    deleteSilentFadingVoices();

    juce::OwnedArray<juce::SynthesiserVoice> previousVoices;
    previousVoices.swapWith (voices);
    clearSounds();

    for (auto* voice : newVoices)
        addVoice (voice);

    addSound (newSound);
    handOverSoundingNotes (previousVoices, newSound);
} // the old voices that played nothing go here, still under the lock

void OscillatorSynthesiser::handOverSoundingNotes (juce::OwnedArray<juce::SynthesiserVoice>& previousVoices,
                                                   juce::SynthesiserSound* sound)
{
    juce::Array<BaseOscillator*> sounding;

    for (auto* voice : previousVoices)
        if (auto* oscillatorVoice = dynamic_cast<BaseOscillator*> (voice))
            if (oscillatorVoice->isVoiceActive())
                sounding.add (oscillatorVoice);

    // Oldest first, so the new voices keep the notes' order for note stealing.
    std::sort (sounding.begin(), sounding.end(),
               [] (const BaseOscillator* a, const BaseOscillator* b) { return a->wasStartedBefore (*b); });

    const int fadeSamples = juce::jmax (1, juce::roundToInt (voiceFadeSeconds * getSampleRate()));
    int nextVoice = 0;

    for (auto* previous : sounding)
    {
        BaseOscillator* successor = nullptr;

        while (successor == nullptr && nextVoice < voices.size())
        {
            successor = dynamic_cast<BaseOscillator*> (voices.getUnchecked (nextVoice++));

            if (successor != nullptr && ! successor->canPlaySound (sound))
                successor = nullptr;
        }

        if (successor != nullptr)
        {
            startVoice (successor, sound, midiChannelOf (*previous), previous->getCurrentlyPlayingNote(),
                        previous->getNoteVelocity());

            // A note held only by a pedal, or already let go, stays so.
            successor->setKeyDown (previous->isKeyDown());
            successor->setSustainPedalDown (previous->isSustainPedalDown());
            successor->setSostenutoPedalDown (previous->isSostenutoPedalDown());
            successor->takeOverNote (*previous, fadeSamples);
        }

        previous->fadeOut (fadeSamples);
        previousVoices.removeObject (previous, false);
        fadingVoices.add (previous);
    }

    while (fadingVoices.size() > maxFadingVoices)
        fadingVoices.remove (0);
}

void OscillatorSynthesiser::deleteSilentFadingVoices()
{
    for (int i = fadingVoices.size(); --i >= 0;)
        if (fadingVoices.getUnchecked (i)->hasFadedOut())
            fadingVoices.remove (i);
}

int OscillatorSynthesiser::midiChannelOf (const juce::SynthesiserVoice& voice)
{
    for (int channel = 1; channel <= 16; ++channel)
        if (voice.isPlayingChannel (channel))
            return channel;

    return 1;
}

juce::SynthesiserVoice* OscillatorSynthesiser::findVoiceToSteal (juce::SynthesiserSound* soundToPlay,
                                                                 int, int midiNoteNumber) const
{
    jassert (! voices.isEmpty());

    // The lowest and highest notes still held (sustained ones too, released ones not)
    // are spared unless nothing else is left.
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    candidates.clearQuick();   // keeps the storage, unlike clear()

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay))
            continue;

        candidates.add (voice);

        if (! voice->isPlayingButReleased())
        {
            const auto note = voice->getCurrentlyPlayingNote();

            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;

            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    // Every voice started at a different count, so one sort gives the same order as
    // re-sorting after each addition.
    std::sort (candidates.begin(), candidates.end(),
               [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b) { return a->wasStartedBefore (*b); });

    if (top == low)
        top = nullptr;     // a single held note is the low one

    const auto isSpared = [&] (const juce::SynthesiserVoice* voice) { return voice == low || voice == top; };

    for (auto* voice : candidates)
        if (voice->getCurrentlyPlayingNote() == midiNoteNumber)
            return voice;

    for (auto* voice : candidates)
        if (! isSpared (voice) && voice->isPlayingButReleased())
            return voice;

    for (auto* voice : candidates)
        if (! isSpared (voice) && ! voice->isKeyDown())
            return voice;

    for (auto* voice : candidates)
        if (! isSpared (voice))
            return voice;

    jassert (low != nullptr);
    return top != nullptr ? top : low;
}

void OscillatorSynthesiser::releasePedals()
{
    const juce::ScopedLock sl (lock);

    for (int channel = 1; channel <= 16; ++channel)
    {
        handleSustainPedal (channel, false);
        handleSostenutoPedal (channel, false);
    }
}

void OscillatorSynthesiser::releaseSoundingVoices()
{
    const juce::ScopedLock sl (lock);

    for (auto* voice : voices)
        if (voice->isVoiceActive())
            stopVoice (voice, 1.0f, true);
}
