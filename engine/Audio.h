// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HostTempo.h"
#include "MidiArrivalQueue.h"
#include "MidiCycleClock.h"
#include "OscillatorSynthesiser.h"
#include "ParameterSet.h"
#include "SongPosition.h"
#include "arpeggiator/Arpeggiator.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

/** The sound engine. It is the parameter set (ParameterSet: the records, their handles
    and queues), and owns the queue of arriving live MIDI, one synthesiser per
    oscillator strip and the arpeggiator, and renders the blocks. It opens no device:
    it is the callback of whatever drives it, the program's DeviceHost, a plug-in
    host or the offline renderer.

    Threads: the message thread builds and destroys it, calls setWaveshape() and writes
    parameterQueue; the audio thread runs the device callback and is the only reader of
    parameterQueue (a plug-in's audio thread also swaps voices with switchWaveshape());
    the MIDI input threads only feed liveMidi. */
class Audio : public ParameterSet,
              public juce::MidiInputCallback,
              public juce::AudioIODeviceCallback,
              private ParameterSet::Listener
{
public:
    Audio();

    // MIDI input threads. Only complete short messages with data bytes of 0..127 are
    // taken; system exclusive and anything malformed are dropped.
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    // audio thread
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override {}

    /** One audio block exactly as the device callback runs it, with `extraMidi` joining
        the live MIDI at the events' own sample positions. Lets the offline
        renderer place file events sample-exactly; the device callback passes nothing.

        A plug-in passes its host's `song` too: while hostTempo is followed and the song
        has a tempo, the arpeggiator runs at that tempo on the song's grid (see
        Arpeggiator::fillBuffer); without one it runs on the preset's tempo. */
    void processBlock (float* const* outputChannelData, int numOutputChannels, int numSamples,
                       const juce::MidiBuffer* extraMidi, const SongPosition* song = nullptr);

    /** Message thread. Replaces the eight voices and the sound of one oscillator strip
        at once, building that waveshape's voices first if it has none yet, and sets the
        strip's waveshape record; a waveshape outside 0..3 or an oscillator outside 0..2
        changes nothing. Notes sounding on the strip go on with the new waveshape (see
        OscillatorSynthesiser). */
    void setWaveshape (int oscillator, int waveshape);

    /** Any thread, the audio thread included (allocates nothing): installs the strip's
        voices of that waveshape, as setWaveshape() does, if they were built ahead
        (reserveEveryWaveshape()); returns whether they are installed. The record is the
        caller's to set. */
    bool switchWaveshape (int oscillator, int waveshape);

    /** Message thread: builds every strip's voices for every waveshape ahead, so that
        switchWaveshape() always finds them. Seeds the C library's random generator from
        the clock, as a noise voice's making does. */
    void reserveEveryWaveshape();

    /** Any thread (the device host, before it closes the device: sound stopped straight
        from full level would end in a click). From the next block the output falls to
        silence over closingFadeSeconds, and stays silent. */
    void fadeOutOutput() noexcept { closingFadeRequested.store (true, std::memory_order_release); }

    /** Any thread (the panel's panic: Escape, File > All Notes Off). At the start of the
        next block every voice of every strip goes into its release, the sustain and
        sostenuto pedals of every channel count as up and the arpeggiator forgets its
        held, latched and sounding notes. MIDI that arrives in that block plays as usual. */
    void requestAllNotesOff() noexcept { allNotesOffRequested.store (true, std::memory_order_release); }

    /** The message thread (or the offline renderer between blocks): the preset 0..15
        that a MIDI program change asked for since the last call, or -1 for none. The
        audio thread only records the program number, the last in a block winning;
        program numbers from 16 up and bank selects are ignored. Selecting the preset
        is the caller's business, as it means files and widgets. */
    int takeRequestedProgram() noexcept { return requestedProgram.exchange (-1, std::memory_order_acq_rel); }

    static constexpr int numPrograms = 16;

    /** True once the audio callback has rendered that fade to its end. */
    bool hasFadedOut() const noexcept { return closingFadeDone.load (std::memory_order_acquire); }

    static constexpr double closingFadeSeconds = 0.01;

    /** Message thread: the clock a block reads for its live MIDI while the device is
        JACK (see MidiCycleClock); null (the start) for the moment the block runs. The
        caller keeps it alive until it has taken it away again here, with the device
        callback removed first. */
    void setMidiCycleClock (const MidiCycleClock* clock) noexcept { midiCycleClock.store (clock, std::memory_order_release); }

    /** The plug-in's setting to follow its host's tempo, and the tempo in force. */
    HostTempo hostTempo;

    MidiArrivalQueue liveMidi;
    OscillatorSynthesiser synthesisers[numOscillators];
    Arpeggiator arpeggiator;

    static constexpr int voicesPerOscillator = OscillatorSynthesiser::voicesPerWaveshape;

private:
    void resetRequested() override;
    void reserveVoices (int oscillator, int waveshape);
    static bool isWaveshapeOf (int oscillator, int waveshape) noexcept;
    void takeArrivedMidi (int numSamples);
    void releaseKeyboardNotes();
    void stopAllNotes();
    void recordProgramChange();
    void applyMasterLevel (juce::AudioBuffer<float>& buffer);
    void applyClosingFade (juce::AudioBuffer<float>& buffer);

    juce::MidiBuffer blockMidi; // reused every block, so the audio thread never allocates for it
    bool arpeggiatorWasOn = false; // audio thread: the arpeggiator's switch in the last block
    std::atomic<bool> audioDeviceIsJack { false }; // set at device start: blocks are JACK cycles
    std::atomic<const MidiCycleClock*> midiCycleClock { nullptr };

    std::atomic<bool> allNotesOffRequested { false };
    std::atomic<int> requestedProgram { -1 };
    std::atomic<bool> closingFadeRequested { false };
    std::atomic<bool> closingFadeDone { false };
    int closingFadeLength = 0;   // audio thread: samples, fixed when the fade begins
    int closingFadePosition = 0; // audio thread: samples of the fade rendered

    JUCE_DECLARE_NON_COPYABLE (Audio)
};
