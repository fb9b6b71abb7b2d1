// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <functional>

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

    Voices come from a reserve built ahead on the message thread, a few sets for each
    waveshape, and are swapped in one locked step from either thread, the audio thread
    included, without touching the heap: a note-on can never find the synthesiser half
    rebuilt, and a change a plug-in host makes takes effect in the block it arrives in.
    A note sounding at that moment goes on in a new voice while the old one fades out,
    instead of being cut off mid-wave. */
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

    static constexpr int numWaveshapes = 4;
    /** The voices a strip plays with: every one renders (and reads its parameters) in
        every block, sounding or not. */
    static constexpr int voicesPerWaveshape = 8;

    using VoiceFactory = std::function<BaseOscillator* ()>;

    /** Message thread. Builds the reserve of a waveshape (0..numWaveshapes - 1): two
        sets of voices from `makeVoice`, and its sound. A waveshape that has one keeps
        it. Once a reserve is installed, voices come only from the reserves: don't add
        or clear voices the framework's way. */
    void reserveWaveshape (int waveshape, const VoiceFactory& makeVoice, juce::SynthesiserSound::Ptr sound);

    /** True once the waveshape's reserve is built (message thread). */
    bool hasReserveFor (int waveshape) const noexcept;

    /** Any thread, the audio thread included: allocates nothing, frees nothing and takes
        only the synthesiser's own lock. Installs a set of the waveshape's voices and its
        sound in place of the current ones, in one step.

        Each note still sounding (held, sustained or releasing) goes on in one of the new
        voices from where its envelopes stand, fading in over a few milliseconds while the
        voice that played it fades out; once silent, that voice rests in its reserve
        again. The waveshape installed already is installed afresh from its other set,
        as a change to it. Returns whether the waveshape is installed afterwards; one
        with no reserve changes nothing. */
    bool switchToWaveshape (int waveshape);

    /** The waveshape whose voices are installed, or -1 before the first (any thread). */
    int getWaveshape() const noexcept { return installedWaveshape.load (std::memory_order_acquire); }

    /** Message thread. The framework's, except that voices from the reserves go back to
        them instead of being deleted. Voices then added the framework's way (tests' own)
        belong to the synthesiser and stay until this is called again: no waveshape is
        switched to over them. Hides the framework's version, which is not virtual. */
    void clearVoices();

    /** Gives every reserved voice the rate too, installed or not. */
    void setCurrentPlaybackSampleRate (double newRate) override;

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

    using VoiceSet = std::array<BaseOscillator*, voicesPerWaveshape>;

    int takeRestingVoices (int waveshape, VoiceSet& taken);
    void handOverSoundingNotes (const VoiceSet& previousVoices, int numPrevious, juce::SynthesiserSound* sound);
    void restFadedVoices();
    void dropFadingVoice (int index);
    bool isFading (const BaseOscillator* voice) const;
    bool isReserved (const juce::SynthesiserVoice* voice) const;
    static int midiChannelOf (const juce::SynthesiserVoice& voice);

    /** Every voice a waveshape may need: one set installed, one still fading out after a
        change, or two fading while another plays. Built and destroyed on the message
        thread; installed, taken back and rendered under the lock. */
    struct Reserve
    {
        juce::OwnedArray<BaseOscillator> voices;
        juce::SynthesiserSound::Ptr sound;
    };

    static constexpr int reservedPerWaveshape = 2 * voicesPerWaveshape;

    std::array<Reserve, numWaveshapes> reserves;
    std::atomic<int> installedWaveshape { -1 };

    /** Voices taken out by a swap that still fade out, oldest first; owned by their
        reserve. Rendered after the installed voices, under the lock. Two swaps' worth:
        a third within the fade cuts the oldest short. */
    static constexpr int maxFadingVoices = 16;
    std::array<BaseOscillator*, maxFadingVoices + voicesPerWaveshape> fadingVoices {};
    int numFadingVoices = 0;

    JUCE_DECLARE_NON_COPYABLE (OscillatorSynthesiser)
};
