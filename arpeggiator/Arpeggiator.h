// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HostStepClock.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>

class ParameterSet;

/** The eight-step arpeggiator. While the arpeggiator is on, the audio callback hands it
    every block's incoming MIDI; it records the keys, throws the incoming events away and
    writes its own pattern of notes, one per active step, on MIDI channel 1.

    Threads: fillBuffer() and handleException() run on the audio thread. The message
    thread calls reset() and setListener(), raises chordArmed and notesChanged, and may
    call timerCallback(). Nothing here allocates or takes a lock on the audio thread. */
class Arpeggiator : public juce::Timer
{
public:
    /** Told on the audio thread which step (0..7) has just sounded; must return at once. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void shouldFlash (int step) = 0;
    };

    explicit Arpeggiator (ParameterSet& parameters);
    ~Arpeggiator() override;

    /** Audio thread: replaces the contents of `midi` with this block's arpeggiated notes.
        Only the buffer's length is used.

        With a song position that has a tempo (a plug-in host's, when the plug-in follows
        it) the steps run at that tempo on the song's grid (HostStepClock) instead of the
        preset's tempo on a clock of their own: a step sounds on its grid line, keys and
        steps taken in the order of their samples, and each note lasts the gate's share
        of a step. Resolution, swing, gate, active steps, pattern and velocity apply as
        ever. */
    void fillBuffer (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const SongPosition* song = nullptr);

    /** Audio thread: appends a note-off at sample 0 for every note held, latched or
        sounding, and forgets them all. */
    void handleException (juce::MidiBuffer& midi);

    /** Any thread: returns to idle without writing MIDI. */
    void reset();

    /** Message thread. Once this returns, the previous listener is never called again:
        a flash already running on the audio thread is waited for, so a listener may
        detach itself (pass nullptr) in its destructor while audio runs. Never call it
        from shouldFlash itself: it would wait for its own call. */
    void setListener (Listener* l);

    /** Message thread: closes the chord-capture window of latch mode at once.

        Nothing starts the timer: starting one takes the timer thread's lock, so the
        audio thread stamps the window's opening time instead and treats a window older
        than chordCaptureMs as closed. The juce::Timer base and this callback stay as
        the class's interface, for a caller that wants to close a window early. */
    void timerCallback() override;

    /** Latch mode: the next note-on starts a new chord. */
    std::atomic<bool> chordArmed { true };
    /** The pattern is rebuilt before the next note is taken. */
    std::atomic<bool> notesChanged { false };

    static constexpr int numNotes = 128;
    static constexpr int numSteps = 8;
    static constexpr double chordCaptureMs = 250.0;

private:
    void updateBPM();
    bool updateNoteOns (juce::MidiBuffer& midi);
    void buildPattern (int type);
    int getNextNote();

    void handleNoteOn (int note, int velocity);
    bool releaseHeldKeys();
    bool isChordArmed() const;
    int countPresentNotes() const;
    bool isPresent (int note) const;
    int stepVelocity (int note);   ///< the fixed velocity when it is on, else the key's; steps its smoothing
    bool isSilencedThisBlock() const;
    void writeOwedNoteOffs (juce::MidiBuffer& midi, int blockLength, bool allReleased);
    void playCurrentStep (juce::MidiBuffer& midi, int blockLength);
    void advanceStep();
    void flash (int step);
    bool patternNeedsRebuild() const;
    void applyPendingReset();
    void clearPlayingState();

    // The host's tempo (see fillBuffer).
    void followSong (juce::MidiBuffer& midi, int blockLength, const SongPosition& song);
    void leaveSong();
    HostStepClock::Grid gridFor (const SongPosition& song) const;
    void takeEventOnGrid (const juce::MidiMessageMetadata& event, int position);
    void playStepsBefore (int limit);
    void playGridStep (std::int64_t step, int position);
    void writeNoteOffsDueBy (int position);
    void countDownNoteOffs (int blockLength);
    void startPatternAfresh();

    ParameterSet& parameters;

    bool heldNotes[numNotes] = {};
    int noteVelocities[numNotes] = {};
    bool soundingNotes[numNotes] = {};
    bool latchedNotes[numNotes] = {};
    int noteOffCountdown[numNotes] = {};
    int noteOnCountdown[numNotes] = {};

    juce::Array<int> pattern;
    int builtPatternType = 0;   // the arpeggiatorPattern value the pattern was built for
    int patternPosition = 0;
    int lastNote = -1;
    bool randomOrder = false;
    bool latchTransferPending = true;
    bool needNextNote = true;
    int currentNote = 0;

    int cyclePosition = 0;
    int cycleLength = 0;
    int samplesPerStep = 0;
    int currentStep = 0;
    bool waitingForNotes = true;
    int swingOffset = 0;
    float gate = 0.0f;
    float sampleRate = 0.0f;
    int resolution = 8;
    int swing = 0;

    // The host's tempo. The note-off countdowns then count from the block's start.
    HostStepClock hostClock;
    int gridGateSamples = 0;
    juce::MidiBuffer gridOutput; // reserved once; the block's notes while the input is read

    // When the chord-capture window of latch mode was opened, on the monotonic
    // millisecond clock. Audio thread only.
    double chordCaptureStartMs = 0.0;

    // Raised by reset(); the audio thread clears its own state at its next call.
    std::atomic<bool> resetPending { false };

    std::atomic<Listener*> listener { nullptr };
    // Flash calls running on the audio thread right now; setListener waits for 0.
    std::atomic<int> flashesInProgress { 0 };

    JUCE_DECLARE_NON_COPYABLE (Arpeggiator)
};
