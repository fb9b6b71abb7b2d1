#include "OscillatorSynthesiser.h"

#include <algorithm>

OscillatorSynthesiser::OscillatorSynthesiser()
{
    candidates.ensureStorageAllocated (reservedCandidates);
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
