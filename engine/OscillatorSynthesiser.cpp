// SPDX-License-Identifier: GPL-3.0-or-later
#include "OscillatorSynthesiser.h"

#include "voices/BaseOscillator.h"

#include <algorithm>

OscillatorSynthesiser::OscillatorSynthesiser()
{
    candidates.ensureStorageAllocated (reservedCandidates);

    // A swap replaces the voices and the sound in place, so neither list ever grows
    // or shrinks on the audio thread.
    voices.ensureStorageAllocated (voicesPerWaveshape);
    sounds.ensureStorageAllocated (1);
}

OscillatorSynthesiser::~OscillatorSynthesiser()
{
    // The installed voices belong to their reserve, which deletes them.
    if (getWaveshape() >= 0)
        voices.clearQuick (false);
}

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

    for (int i = 0; i < numFadingVoices; ++i)
        fadingVoices[(size_t) i]->renderNextBlock (buffer, startSample, numSamples); // nothing once faded out
}

void OscillatorSynthesiser::setCurrentPlaybackSampleRate (double newRate)
{
    juce::Synthesiser::setCurrentPlaybackSampleRate (newRate);

    const juce::ScopedLock sl (lock);

    for (auto& reserve : reserves)
        for (auto* voice : reserve.voices)
            voice->setCurrentPlaybackSampleRate (newRate);
}

//==============================================================================
void OscillatorSynthesiser::reserveWaveshape (int waveshape, const VoiceFactory& makeVoice,
                                              juce::SynthesiserSound::Ptr sound)
{
    if (! juce::isPositiveAndBelow (waveshape, numWaveshapes) || hasReserveFor (waveshape) || sound == nullptr)
        return;

    // Built outside the lock, which is held only to hand the finished reserve over.
    juce::OwnedArray<BaseOscillator> built;

    for (int i = 0; i < reservedPerWaveshape; ++i)
    {
        built.add (makeVoice());

        if (getSampleRate() > 0.0)
            built.getLast()->setCurrentPlaybackSampleRate (getSampleRate());
    }

    const juce::ScopedLock sl (lock);
    reserves[(size_t) waveshape].voices.swapWith (built);
    reserves[(size_t) waveshape].sound = sound;
}

bool OscillatorSynthesiser::hasReserveFor (int waveshape) const noexcept
{
    return juce::isPositiveAndBelow (waveshape, numWaveshapes) && reserves[(size_t) waveshape].sound != nullptr;
}

bool OscillatorSynthesiser::switchToWaveshape (int waveshape)
{
    if (! juce::isPositiveAndBelow (waveshape, numWaveshapes))
        return false;

    const juce::ScopedLock sl (lock);

    if (getWaveshape() < 0 && ! voices.isEmpty())
        return false;   // voices of someone else's, which only the message thread may delete

    auto& reserve = reserves[(size_t) waveshape];

    if (reserve.sound == nullptr)
        return false;

    restFadedVoices();

    VoiceSet incoming {};
    const int numIncoming = takeRestingVoices (waveshape, incoming);

    VoiceSet previous {};
    int numPrevious = 0;

    for (int i = 0; i < voices.size() && numPrevious < voicesPerWaveshape; ++i)
        if (auto* voice = dynamic_cast<BaseOscillator*> (voices.getUnchecked (i)))
            previous[(size_t) numPrevious++] = voice;

    // In place: the lists keep their storage, and the old voices stay their reserve's.
    for (int i = 0; i < numIncoming; ++i)
    {
        if (i < voices.size())
            voices.set (i, incoming[(size_t) i], false);
        else
            voices.add (incoming[(size_t) i]);
    }

    if (sounds.isEmpty())
        sounds.add (reserve.sound.get());
    else
        sounds.set (0, reserve.sound.get());

    installedWaveshape.store (waveshape, std::memory_order_release);
    handOverSoundingNotes (previous, numPrevious, reserve.sound.get());
    return true;
}

int OscillatorSynthesiser::takeRestingVoices (int waveshape, VoiceSet& taken)
{
    // Two sets per waveshape leave one resting whenever the other plays or still fades
    // out; only a quick series of changes back and forth can find fewer, and then the
    // oldest fading ones of the waveshape are cut short for it.
    auto& reserve = reserves[(size_t) waveshape];
    int count = 0;

    for (auto* voice : reserve.voices)
        if (count < voicesPerWaveshape && ! isFading (voice) && ! voices.contains (voice))
            taken[(size_t) count++] = voice;

    for (int i = 0; i < numFadingVoices && count < voicesPerWaveshape;)
    {
        auto* voice = fadingVoices[(size_t) i];

        if (reserve.voices.contains (voice))
        {
            dropFadingVoice (i);
            taken[(size_t) count++] = voice;
        }
        else
        {
            ++i;
        }
    }

    return count;
}

void OscillatorSynthesiser::handOverSoundingNotes (const VoiceSet& previousVoices, int numPrevious,
                                                   juce::SynthesiserSound* sound)
{
    VoiceSet sounding {};
    int numSounding = 0;

    for (int i = 0; i < numPrevious; ++i)
        if (previousVoices[(size_t) i]->isVoiceActive())
            sounding[(size_t) numSounding++] = previousVoices[(size_t) i];

    // Oldest first, so the new voices keep the notes' order for note stealing.
    std::sort (sounding.begin(), sounding.begin() + numSounding,
               [] (const BaseOscillator* a, const BaseOscillator* b) { return a->wasStartedBefore (*b); });

    const int fadeSamples = juce::jmax (1, juce::roundToInt (voiceFadeSeconds * getSampleRate()));
    int nextVoice = 0;

    for (int i = 0; i < numSounding; ++i)
    {
        auto* previous = sounding[(size_t) i];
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
        fadingVoices[(size_t) numFadingVoices++] = previous;
    }

    while (numFadingVoices > maxFadingVoices)
        dropFadingVoice (0);
}

void OscillatorSynthesiser::restFadedVoices()
{
    for (int i = numFadingVoices; --i >= 0;)
    {
        if (fadingVoices[(size_t) i]->hasFadedOut())
            dropFadingVoice (i);
    }
}

void OscillatorSynthesiser::dropFadingVoice (int index)
{
    // Cut short (or already silent): the voice rests in its reserve until needed again.
    auto* voice = fadingVoices[(size_t) index];
    std::move (fadingVoices.begin() + index + 1, fadingVoices.begin() + numFadingVoices, fadingVoices.begin() + index);
    fadingVoices[(size_t) --numFadingVoices] = nullptr;
    voice->returnToRest();
}

void OscillatorSynthesiser::clearVoices()
{
    const juce::ScopedLock sl (lock);

    for (int i = voices.size(); --i >= 0;)
        voices.remove (i, ! isReserved (voices.getUnchecked (i)));

    installedWaveshape.store (-1, std::memory_order_release);
}

bool OscillatorSynthesiser::isReserved (const juce::SynthesiserVoice* voice) const
{
    for (const auto& reserve : reserves)
        for (const auto* reserved : reserve.voices)
            if (reserved == voice)
                return true;

    return false;
}

bool OscillatorSynthesiser::isFading (const BaseOscillator* voice) const
{
    return std::find (fadingVoices.begin(), fadingVoices.begin() + numFadingVoices, voice)
           != fadingVoices.begin() + numFadingVoices;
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
