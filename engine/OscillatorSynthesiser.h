#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class BaseOscillator;

/** The synthesiser of one oscillator strip: the framework's synthesiser with three
    mends.

    Note stealing picks exactly the voice the framework's rule picks but keeps its list
    of candidates in storage reserved up front. The framework empties that list with a
    call that frees its memory, so every stolen note would otherwise allocate and free
    on the audio thread.

    Rendering splits the block between MIDI events as the framework does, but hands
    every event to the voices once. The framework's loop handles an event at or after
    the end of the block twice, so a note due exactly at the block's end (as the
    arpeggiator writes them) would start two voices.

    Voices and sound are replaced in one locked step, so a note-on can never find the
    synthesiser half rebuilt, with no voice or no sound to play it. A note sounding at
    that moment goes on in a new voice while the old one fades out, instead of being
    cut off mid-wave. */
class OscillatorSynthesiser : public juce::Synthesiser
{
public:
    OscillatorSynthesiser();
    ~OscillatorSynthesiser() override;

    /** Audio thread. Renders numSamples from startSample, handling each MIDI event of
        the block once, at its position; events at or after the block's end are handled
        after its last sample. Hides the framework's version, which is not virtual:
        callers hold an OscillatorSynthesiser. */
    void renderNextBlock (juce::AudioBuffer<float>& outputAudio, const juce::MidiBuffer& inputMidi,
                          int startSample, int numSamples);
    void renderNextBlock (juce::AudioBuffer<double>& outputAudio, const juce::MidiBuffer& inputMidi,
                          int startSample, int numSamples);

    /** The framework keeps these settings to itself; rendering needs them too. */
    void setMinimumRenderingSubdivisionSize (int numSamples, bool shouldBeStrict = false) noexcept;

    /** Audio thread. Sends every sounding voice into its release, whatever its channel;
        unlike allNotesOff(), voices that play nothing are left alone. */
    void releaseSoundingVoices();

    /** Audio thread. Lets go of the sustain and sostenuto pedals on every channel, as
        if each had been released: voices they held whose keys are up go into their
        release, and later notes are not held until a pedal goes down again. */
    void releasePedals();

    /** Message thread. Installs the given voices and sound (taking ownership) in place
        of the old ones under the synthesiser's lock, in one step. Build them before
        calling, so the lock is held only for the swap.

        Each note still sounding (held, sustained or releasing) goes on in one of the new
        voices from where its envelopes stand, fading in over a few milliseconds while
        the voice that played it fades out; that voice is deleted by a later call, once
        silent. Old voices that play nothing are deleted at once. */
    void replaceVoicesAndSound (juce::Array<juce::SynthesiserVoice*> newVoices, juce::SynthesiserSound* newSound);

    /** How long a note takes to pass from the old voice to the new one. */
    static constexpr double voiceFadeSeconds = 0.005;

protected:
    /** The framework's, then the voices fading out. */
    void renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

    /** The framework's rule: the oldest voice playing the same note; else the oldest
        released voice, then the oldest with no key down, then the oldest at all, each
        sparing the lowest and highest held notes; else the highest, or the lowest
        when it is the only held note. */
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay,
                                              int midiChannel, int midiNoteNumber) const override;

private:
    template <typename FloatType>
    void renderWithEvents (juce::AudioBuffer<FloatType>& outputAudio, const juce::MidiBuffer& inputMidi,
                           int startSample, int numSamples);

    // The framework's defaults.
    int minimumSubBlockSize = 32;
    bool subBlockSubdivisionIsStrict = false;

    /** Room for a strip's eight voices with plenty to spare; more voices would still
        work, only their first steal would allocate. */
    static constexpr int reservedCandidates = 16;

    /** Audio thread only, under the synthesiser's lock; reused for every steal. */
    mutable juce::Array<juce::SynthesiserVoice*> candidates;

    void handOverSoundingNotes (juce::OwnedArray<juce::SynthesiserVoice>& previousVoices,
                                juce::SynthesiserSound* sound);
    void deleteSilentFadingVoices();
    static int midiChannelOf (const juce::SynthesiserVoice& voice);

    /** Voices taken out by a swap that still fade out. Added to and deleted from on the
        message thread, rendered on the audio thread, both under the lock. Two swaps'
        worth: a third within the fade cuts the oldest short. */
    juce::OwnedArray<BaseOscillator> fadingVoices;
    static constexpr int maxFadingVoices = 16;

    JUCE_DECLARE_NON_COPYABLE (OscillatorSynthesiser)
};
