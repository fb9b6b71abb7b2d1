#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The synthesiser of one oscillator strip: the framework's synthesiser with its own
    note stealing, which picks exactly the voice the framework's rule picks but keeps
    its list of candidates in storage reserved up front. The framework empties that
    list with a call that frees its memory, so every stolen note would otherwise
    allocate and free on the audio thread. */
class OscillatorSynthesiser : public juce::Synthesiser
{
public:
    OscillatorSynthesiser();

protected:
    /** The framework's rule: the oldest voice playing the same note; else the oldest
        released voice, then the oldest with no key down, then the oldest at all, each
        sparing the lowest and highest held notes; else the highest, or the lowest
        when it is the only held note. */
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay,
                                              int midiChannel, int midiNoteNumber) const override;

private:
    /** Room for a strip's eight voices with plenty to spare; more voices would still
        work, only their first steal would allocate. */
    static constexpr int reservedCandidates = 16;

    /** Audio thread only, under the synthesiser's lock; reused for every steal. */
    mutable juce::Array<juce::SynthesiserVoice*> candidates;

    JUCE_DECLARE_NON_COPYABLE (OscillatorSynthesiser)
};
