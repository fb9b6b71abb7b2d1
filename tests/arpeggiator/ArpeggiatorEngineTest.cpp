// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Audio.h"
#include "engine/ParameterTable.h"

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>
#include <vector>

// The arpeggiator inside the engine: what the synthesisers get to see while it is on,
// and how switching it off reaches them.

namespace
{
    constexpr int C = 60, E = 64, G = 67;

    /** What one voice was told, at its sample time counted from the first block. */
    struct Heard
    {
        enum Kind { start, stop, controller, pitchWheel };

        juce::int64 time;
        Kind kind;
        int note;
        int channel;

        auto key() const { return std::tie (time, kind, note, channel); }
        bool operator== (const Heard& other) const { return key() == other.key(); }
    };

    std::ostream& operator<< (std::ostream& os, const Heard& h)
    {
        static const char* names[] = { "start", "stop", "controller", "pitch wheel" };
        return os << names[h.kind] << " " << h.note << " ch" << h.channel << " @" << h.time;
    }

    struct HearingLog
    {
        juce::int64 blockStart = 0;
        int renderedInBlock = 0;
        std::vector<Heard> heard;
    };

    /** Stands in for a real voice and writes down every call the synthesiser makes. With
        the synthesiser's sub-blocks made exact, the samples rendered so far in the
        block are the event's position. */
    class ListeningVoice : public juce::SynthesiserVoice
    {
    public:
        explicit ListeningVoice (HearingLog& l) : log (l) {}

        bool canPlaySound (juce::SynthesiserSound*) override { return true; }
        void startNote (int note, float, juce::SynthesiserSound*, int) override { write (Heard::start, note); }

        void stopNote (float, bool) override
        {
            write (Heard::stop, getCurrentlyPlayingNote());
            clearCurrentNote();
        }

        void pitchWheelMoved (int) override { write (Heard::pitchWheel, getCurrentlyPlayingNote()); }
        void controllerMoved (int, int) override { write (Heard::controller, getCurrentlyPlayingNote()); }

        void renderNextBlock (juce::AudioBuffer<float>&, int startSample, int numSamples) override
        {
            log.renderedInBlock = startSample + numSamples;
        }

    private:
        void write (Heard::Kind kind, int note)
        {
            int channel = 0;
            for (int c = 1; c <= 16 && channel == 0; ++c)
                if (isPlayingChannel (c))
                    channel = c;

            log.heard.push_back ({ log.blockStart + log.renderedInBlock, kind, note, channel });
        }

        HearingLog& log;
    };

    class EngineWithArpeggiator
    {
    public:
        EngineWithArpeggiator()
        {
            audio.audioDeviceAboutToStart (nullptr); // gives the synthesisers the default rate

            auto& synth = audio.synthesisers[0];
            synth.clearVoices();
            for (int i = 0; i < Audio::voicesPerOscillator; ++i)
                synth.addVoice (new ListeningVoice (log));
            synth.setMinimumRenderingSubdivisionSize (1, true);

            audio.oscEnabled[1]->set (false);
            audio.oscEnabled[2]->set (false);

            // Full-length notes, so that two of them overlap for a while.
            audio.arpeggiatorGate->target = 1.0f;
            audio.arpeggiatorGate->smoothed = 1.0f;
        }

        void queue (int id, bool value) { audio.parameterQueue.push (ParameterChange::forBool (id, value)); }

        void runBlock (const juce::MidiBuffer& midi = {})
        {
            log.blockStart = elapsed;
            log.renderedInBlock = 0;

            juce::AudioBuffer<float> output (2, blockLength);
            audio.processBlock (output.getArrayOfWritePointers(), 2, blockLength, &midi);
            elapsed += blockLength;
        }

        static constexpr int blockLength = 10000;
        Audio audio;
        HearingLog log;
        juce::int64 elapsed = 0;
    };
}

TEST (ArpeggiatorInEngine, OnlyItsOwnNotesReachTheSynthesisersOnChannelOne)
{
    EngineWithArpeggiator engine;
    engine.queue (ParameterIds::arpeggiatorState, true);

    juce::MidiBuffer keys;
    for (int note : { C, E, G })
        keys.addEvent (juce::MidiMessage::noteOn (3, note, (juce::uint8) 100), 20);
    engine.runBlock (keys); // 0..10000: C is due at 11025
    engine.runBlock();      // C sounds

    // While C sounds on channel 1, everything else a keyboard may send.
    juce::MidiBuffer noise;
    noise.addEvent (juce::MidiMessage::controllerEvent (1, 1, 100), 100);
    noise.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 200);
    noise.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 300); // sustain pedal
    noise.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 90), 400);
    noise.addEvent (juce::MidiMessage::noteOff (3, C), 500);
    noise.addEvent (juce::MidiMessage::aftertouchChange (1, C, 50), 600);
    engine.runBlock (noise);
    engine.runBlock();

    // None of it reached a voice. The stray note-on only joined the held keys, and the
    // release of C (sent on channel 3) restarted C's owed note-off, a full step from the
    // block it arrived in: 20000 + 11025.
    const std::vector<Heard> expected { { 11025, Heard::start, C, 1 },
                                        { 22050, Heard::start, E, 1 },
                                        { 31025, Heard::stop, C, 1 },
                                        { 33075, Heard::start, G, 1 } };
    EXPECT_EQ (engine.log.heard, expected);
}

TEST (ArpeggiatorInEngine, SwitchingItOffStopsEverySoundingNoteAtSampleZero)
{
    EngineWithArpeggiator engine;
    engine.queue (ParameterIds::arpeggiatorState, true);

    juce::MidiBuffer keys;
    for (int note : { C, E, G })
        keys.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    engine.runBlock (keys);
    engine.runBlock();
    engine.runBlock(); // C (11025) and E (22050) both sound at 30000

    engine.queue (ParameterIds::arpeggiatorStopPending, true);
    engine.queue (ParameterIds::arpeggiatorState, false);
    engine.runBlock();

    const std::vector<Heard> expected { { 11025, Heard::start, C, 1 },
                                        { 22050, Heard::start, E, 1 },
                                        { 30000, Heard::stop, C, 1 },
                                        { 30000, Heard::stop, E, 1 } };
    EXPECT_EQ (engine.log.heard, expected);
    EXPECT_FALSE (engine.audio.arpeggiatorStopPending->currentValue());
    EXPECT_FALSE (engine.audio.arpeggiatorUnlatchPending->currentValue());

    // Off, the keyboard reaches the synthesisers directly again, and the forgotten
    // chord does not come back.
    engine.log.heard.clear();
    juce::MidiBuffer key;
    key.addEvent (juce::MidiMessage::noteOn (1, G, (juce::uint8) 100), 250);
    engine.runBlock (key);
    engine.runBlock();

    EXPECT_EQ (engine.log.heard, (std::vector<Heard> { { 40250, Heard::start, G, 1 } }));
}

TEST (ArpeggiatorInEngine, UnlatchStopsTheLatchedChordWhileTheArpeggiatorRuns)
{
    EngineWithArpeggiator engine;
    engine.queue (ParameterIds::arpeggiatorState, true);
    engine.queue (ParameterIds::arpeggiatorLatchState, true);

    juce::MidiBuffer chord;
    chord.addEvent (juce::MidiMessage::noteOn (1, C, (juce::uint8) 100), 0);
    chord.addEvent (juce::MidiMessage::noteOn (1, E, (juce::uint8) 100), 0);
    chord.addEvent (juce::MidiMessage::noteOff (1, C), 5000);
    chord.addEvent (juce::MidiMessage::noteOff (1, E), 5000);
    engine.runBlock (chord);
    engine.runBlock();
    engine.runBlock(); // the released chord plays on: C and E sound at 30000

    // C's next step is due at 33075, inside the very block that brings the request; it
    // must not start after the note-offs at sample 0 and then hang.
    engine.queue (ParameterIds::arpeggiatorUnlatchPending, true);
    engine.queue (ParameterIds::arpeggiatorLatchState, false);
    engine.runBlock();
    engine.runBlock();

    const std::vector<Heard> expected { { 11025, Heard::start, C, 1 },
                                        { 22050, Heard::start, E, 1 },
                                        { 30000, Heard::stop, C, 1 },
                                        { 30000, Heard::stop, E, 1 } };
    EXPECT_EQ (engine.log.heard, expected);
}

TEST (ArpeggiatorInEngine, PresetResetReturnsItToIdle)
{
    EngineWithArpeggiator engine;
    engine.queue (ParameterIds::arpeggiatorState, true);

    juce::MidiBuffer keys;
    keys.addEvent (juce::MidiMessage::noteOn (1, C, (juce::uint8) 100), 0);
    engine.runBlock (keys);

    engine.audio.parameterQueue.push (ParameterChange::forInt (ParameterIds::resetRequest, 0));
    for (int i = 0; i < 4; ++i)
        engine.runBlock();

    EXPECT_TRUE (engine.log.heard.empty()); // the held key was forgotten before its first step
}

TEST (ArpeggiatorInEngine, SwitchingItOnReleasesNotesTheKeyboardStarted)
{
    // A key goes down with the arpeggiator off and comes up once it runs latched, when
    // the arpeggiator takes every key: without the hand-over the note would never end,
    // not even when the arpeggiator goes off again, as it never knew the note.
    EngineWithArpeggiator engine;

    juce::MidiBuffer keyDown;
    keyDown.addEvent (juce::MidiMessage::noteOn (1, C, (juce::uint8) 100), 100);
    engine.runBlock (keyDown);

    engine.queue (ParameterIds::arpeggiatorState, true);
    engine.queue (ParameterIds::arpeggiatorLatchState, true);
    juce::MidiBuffer keyUp;
    keyUp.addEvent (juce::MidiMessage::noteOff (1, C), 200);
    engine.runBlock (keyUp);

    engine.queue (ParameterIds::arpeggiatorStopPending, true);
    engine.queue (ParameterIds::arpeggiatorState, false);
    engine.runBlock();

    const std::vector<Heard> expected { { 100, Heard::start, C, 1 },
                                        { 10000, Heard::stop, C, 1 } };
    EXPECT_EQ (engine.log.heard, expected);
}
