// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Audio.h"
#include "engine/ParameterTable.h"
#include "headless/OfflineAudioDevice.h"
#include "voices/SawSound.h"
#include "voices/SawVoice.h"
#include "voices/SinVoice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    /** A voice that writes a constant while it holds a note and records what it is told. */
    class ProbeVoice : public juce::SynthesiserVoice
    {
    public:
        // The level is added to every sample while a note is held, so each strip's share of the
        // output can be told apart.
        explicit ProbeVoice (float levelToWrite) : level (levelToWrite) {}

        bool canPlaySound (juce::SynthesiserSound*) override { return true; }
        // Started notes are recorded so tests can see which synthesisers received MIDI.
        void startNote (int note, float, juce::SynthesiserSound*, int) override { started.add (note); }
        void stopNote (float, bool allowTailOff) override
        {
            // Called before clearCurrentNote, while the note number is still available.
            stopped.add (getCurrentlyPlayingNote());
            lastStopAllowedTailOff = allowTailOff;
            // The voice is freed at once, whatever the tail-off flag says.
            clearCurrentNote();
        }
        void pitchWheelMoved (int) override {}
        void controllerMoved (int, int) override {}
        void renderNextBlock (juce::AudioBuffer<float>& buffer, int start, int num) override
        {
            // It adds rather than overwrites, so the strips' outputs sum in the shared buffer.
            if (isVoiceActive())
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    for (int i = start; i < start + num; ++i)
                        buffer.addSample (ch, i, level);
        }

        float level;
        juce::Array<int> started, stopped;
        bool lastStopAllowedTailOff = true;
    };

    // Accepting every note and channel lets the synthesiser hand any note to the probe.
    struct AnySound : juce::SynthesiserSound
    {
        bool appliesToNote (int) override { return true; }
        bool appliesToChannel (int) override { return true; }
    };

    struct CallbackFixture : ::testing::Test
    {
        static constexpr int blockSize = 64;

        Audio audio;
        // Non-owning pointers: each synthesiser owns the voice it was given.
        ProbeVoice* probes[3] = {};
        juce::AudioBuffer<float> output { 2, blockSize };

        CallbackFixture()
        {
            // Strips get levels 0.125, 0.25 and 0.375, so an output sum shows which of them
            // rendered; all three give 0.75.
            for (int k = 0; k < 3; ++k)
            {
                auto& synth = audio.synthesisers[k];
                synth.clearVoices();
                synth.clearSounds();
                probes[k] = static_cast<ProbeVoice*> (synth.addVoice (new ProbeVoice (0.125f * (float) (k + 1))));
                synth.addSound (new AnySound());
            }
        }

        // processBlock is called directly with an explicit MidiBuffer, bypassing the device
        // callback's live-MIDI path.
        void runBlock (const juce::MidiBuffer* midi = nullptr)
        {
            audio.processBlock (output.getArrayOfWritePointers(), output.getNumChannels(), blockSize, midi);
        }

        void runDeviceCallback()
        {
            // The device callback path, with no input channels, is where live MIDI from
            // handleIncomingMidiMessage and the parameter queue are handled.
            audio.audioDeviceIOCallbackWithContext (nullptr, 0, output.getArrayOfWritePointers(),
                                                    output.getNumChannels(), blockSize, {});
        }

        // push fails when the queue is full; the assertion makes that a test failure instead of a
        // silently lost change.
        void send (const ParameterChange& c) { ASSERT_TRUE (audio.parameterQueue.push (c)); }

        static juce::MidiBuffer notesOn (std::initializer_list<std::pair<int, int>> channelAndNote)
        {
            juce::MidiBuffer midi;
            // Every note-on is placed at sample 0 with velocity 0.8.
            for (auto [channel, note] : channelAndNote)
                midi.addEvent (juce::MidiMessage::noteOn (channel, note, 0.8f), 0);
            return midi;
        }
    };
}

TEST_F (CallbackFixture, LiveMidiReachesEveryEnabledSynthesiser)
{
    auto message = juce::MidiMessage::noteOn (1, 64, 0.5f);
    // Stamped with the current time, so the note is due in the next callback.
    message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    audio.handleIncomingMidiMessage (nullptr, message);

    runDeviceCallback();

    // All three strips are enabled by default, so each probe must see note 64.
    for (auto* probe : probes)
        EXPECT_EQ (probe->started, juce::Array<int> { 64 });
}

TEST_F (CallbackFixture, SynthesiserOutputsAddAndTheBufferIsClearedFirst)
{
    output.clear();
    output.setSample (0, 0, 99.0f);           // stale data from the device
    auto midi = notesOn ({ { 1, 60 } });
    runBlock (&midi);

    // An exact sum means the stale 99 was cleared before the synthesisers added their output.
    EXPECT_FLOAT_EQ (output.getSample (0, 0), 0.125f + 0.25f + 0.375f);
    EXPECT_FLOAT_EQ (output.getSample (1, blockSize - 1), 0.75f);
}

TEST_F (CallbackFixture, SwitchedOffOscillatorNeitherRendersNorSeesMidi)
{
    send (ParameterChange::forBool (ParameterIds::oscEnabled1 + 1, false));
    auto midi = notesOn ({ { 1, 60 } });
    runBlock (&midi);

    EXPECT_TRUE (probes[1]->started.isEmpty());
    // Only the first and third strips' levels appear in the output.
    EXPECT_FLOAT_EQ (output.getSample (0, 10), 0.125f + 0.375f);

    // Back on: the note it missed is not played late.
    send (ParameterChange::forBool (ParameterIds::oscEnabled1 + 1, true));
    runBlock();
    // Re-enabling the strip does not replay the note-on it skipped.
    EXPECT_TRUE (probes[1]->started.isEmpty());
    EXPECT_FLOAT_EQ (output.getSample (0, 10), 0.125f + 0.375f);
}

TEST_F (CallbackFixture, AllOscillatorsOffGiveSilence)
{
    for (int k = 0; k < 3; ++k)
        send (ParameterChange::forBool (ParameterIds::oscEnabled1 + k, false));
    auto midi = notesOn ({ { 1, 60 } });
    runBlock (&midi);

    // A magnitude of exactly zero means nothing rendered and no stale data was left.
    EXPECT_EQ (output.getMagnitude (0, blockSize), 0.0f);
}

TEST_F (CallbackFixture, MasterLevelStepsOncePerChannel)
{
    auto midi = notesOn ({ { 1, 60 } });
    send (ParameterChange::forFloat (ParameterIds::masterLevel, 0.5f));
    runBlock (&midi);

    // The smoothed gain moves 2% of the way to the target once per channel: from 1 to 0.01 + 0.98
    // = 0.99 for channel 0, then 0.01 + 0.98 × 0.99 = 0.9802 for channel 1.
    const float firstGain = 0.02f * 0.5f + 0.98f * 1.0f;
    const float secondGain = 0.02f * 0.5f + 0.98f * firstGain;
    // Exact equality holds because the test repeats the engine's float arithmetic.
    EXPECT_EQ (output.getSample (0, 5), 0.75f * firstGain);
    EXPECT_EQ (output.getSample (1, 5), 0.75f * secondGain);
    EXPECT_EQ (audio.masterLevel->smoothed.load(), secondGain);
}

TEST_F (CallbackFixture, MasterLevelOfExactlyZeroClearsAndExactlyOneLeavesAsRendered)
{
    auto midi = notesOn ({ { 1, 60 } });
    runBlock (&midi);
    EXPECT_EQ (output.getSample (0, 3), 0.125f + 0.25f + 0.375f); // gain 1: untouched, bit for bit

    // Setting both the target and the smoothed value skips smoothing, so the very first block is
    // already at zero.
    audio.masterLevel->target = 0.0f;
    audio.masterLevel->smoothed = 0.0f;
    runBlock();
    EXPECT_EQ (output.getMagnitude (0, blockSize), 0.0f);
}

TEST_F (CallbackFixture, ResetRequestStopsChannelOneVoicesAndDropsPendingKeyboardMidi)
{
    auto& synth = audio.synthesisers[0];
    // A silent second voice lets the notes on channels 1 and 2 each hold a voice; the synthesiser
    // decides which probe takes which note.
    auto* second = static_cast<ProbeVoice*> (synth.addVoice (new ProbeVoice (0.0f)));
    auto midi = notesOn ({ { 1, 60 }, { 2, 62 } });
    runBlock (&midi);
    ASSERT_EQ (probes[0]->started.size() + second->started.size(), 2);

    auto pending = juce::MidiMessage::noteOn (1, 70, 0.5f);
    pending.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    // A live note left waiting when the reset arrives.
    audio.handleIncomingMidiMessage (nullptr, pending);

    send (ParameterChange::forBool (ParameterIds::resetRequest, true));
    runDeviceCallback();

    // Which voice took note 60 depends on the synthesiser's voice allocation, so it is looked up
    // from what each probe started.
    auto* channelOneVoice = probes[0]->started.contains (60) ? probes[0] : second;
    auto* channelTwoVoice = channelOneVoice == probes[0] ? second : probes[0];
    EXPECT_EQ (channelOneVoice->stopped, juce::Array<int> { 60 });
    // The reset stops voices without tail-off.
    EXPECT_FALSE (channelOneVoice->lastStopAllowedTailOff);
    EXPECT_TRUE (channelTwoVoice->stopped.isEmpty());
    EXPECT_FALSE (probes[1]->started.contains (70)); // the waiting note was forgotten
    // The engine still reports the reset as pending after this block.
    EXPECT_TRUE (audio.voiceResetPending->currentValue());
}

TEST_F (CallbackFixture, StopAndUnlatchRequestsLastOneBlock)
{
    send (ParameterChange::forBool (ParameterIds::arpeggiatorStopPending, true));
    send (ParameterChange::forBool (ParameterIds::arpeggiatorUnlatchPending, true));
    runBlock();

    // Both requests are cleared after a single block.
    EXPECT_FALSE (audio.arpeggiatorStopPending->currentValue());
    EXPECT_FALSE (audio.arpeggiatorUnlatchPending->currentValue());
}

namespace
{
    /** A MIDI port's cycle clock standing still at one reading. */
    struct FixedCycleClock : MidiCycleClock
    {
        explicit FixedCycleClock (double seconds) : reading (seconds) {}
        double clockForCycleBlock() const noexcept override { return reading; }
        double reading;
    };

    /** The headless host's device under the name of another device type. */
    struct DeviceOfType : OfflineAudioDevice
    {
        // Renaming the headless device lets the engine see it as JACK or as ALSA while rendering
        // offline.
        DeviceOfType (const juce::String& type, double rate, int blockSize) : OfflineAudioDevice (rate, blockSize)
        {
            typeName = type;
        }
    };

    int firstSoundingSample (const juce::AudioBuffer<float>& output)
    {
        for (int i = 0; i < output.getNumSamples(); ++i)
            if (output.getSample (0, i) != 0.0f)
                return i;

        // -1 means channel 0 stayed silent for the whole block.
        return -1;
    }
}

TEST_F (CallbackFixture, OnAJackDeviceLiveMidiIsPlacedByTheCycleClockItWasGiven)
{
    // The clock a quarter of a second behind the wall clock, and a key stamped 10.5
    // samples into the cycle before the one it names: by that clock the key sounds at
    // sample 10, by the wall clock it is long due and starts the block.
    struct Case { const char* deviceType; bool clockGiven; int expectedStart; };
    // Only a JACK device with a clock places the key by that clock; without a clock, or on another
    // device type, the wall clock makes it overdue, so it starts at sample 0.
    const Case cases[] = {
        { "JACK", true, 10 },
        { "JACK", false, 0 },
        { "ALSA", true, 0 },
    };
    constexpr double rate = 48000.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.deviceType) + (c.clockGiven ? " with" : " without") + " the clock");
        DeviceOfType device (c.deviceType, rate, blockSize);
        // Starting the device tells the engine its type and rate before any clock is attached.
        audio.audioDeviceAboutToStart (&device);

        FixedCycleClock clock (juce::Time::getMillisecondCounterHiRes() * 0.001 - 0.25);
        audio.setMidiCycleClock (c.clockGiven ? &clock : nullptr);

        auto key = juce::MidiMessage::noteOn (1, 60, 0.8f);
        // The stamp is (64 - 10.5) = 53.5 samples before the clock's reading, which is 10.5
        // samples into the preceding 64-sample cycle; by that clock the key falls at sample 10.
        key.setTimeStamp (clock.reading - (blockSize - 10.5) / rate);
        audio.handleIncomingMidiMessage (nullptr, key);
        runDeviceCallback();
        EXPECT_EQ (firstSoundingSample (output), c.expectedStart);

        // The probes let go at once, ready for the next case.
        audio.setMidiCycleClock (nullptr);
        juce::MidiBuffer release;
        // The note-off goes through runBlock, so it takes the direct path and is not affected by
        // the clock.
        release.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        runBlock (&release);
    }
}

TEST (AudioEngine, DeviceStartSetsTheRateEverywhere)
{
    Audio audio;

    for (double rate : { 48000.0, 96000.0, 22050.0 })
    {
        OfflineAudioDevice device (rate, 512);
        audio.audioDeviceAboutToStart (&device);
        // Each device rate must reach the engine's rate target and every synthesiser.
        EXPECT_EQ (audio.deviceSampleRate->target.load(), (float) rate);
        for (auto& synth : audio.synthesisers)
            EXPECT_EQ (synth.getSampleRate(), rate);
    }

    // A device that reports nonsense keeps the last good rate rather than breaking
    // every filter and the arpeggiator clock.
    for (double bad : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN() })
    {
        OfflineAudioDevice device (bad, 512);
        audio.audioDeviceAboutToStart (&device);
        // 22050 is the last good rate from the loop above.
        EXPECT_EQ (audio.deviceSampleRate->target.load(), 22050.0f);
    }
}

TEST (AudioEngine, SetWaveshapeReplacesVoicesAndIgnoresWaveshapesOutsideTheRange)
{
    Audio audio;

    for (auto& synth : audio.synthesisers)
    {
        ASSERT_EQ (synth.getNumVoices(), 8);
        // By default every strip has eight voices, and the last one is a sine voice.
        EXPECT_NE (dynamic_cast<SinVoice*> (synth.getVoice (7)), nullptr);
    }

    // Waveshape 2 on strip 1 gives it saw voices and a single saw sound, and leaves strip 0 on
    // sine.
    audio.setWaveshape (1, 2);
    EXPECT_EQ (audio.synthesisers[1].getNumVoices(), 8);
    EXPECT_NE (dynamic_cast<SawVoice*> (audio.synthesisers[1].getVoice (0)), nullptr);
    ASSERT_EQ (audio.synthesisers[1].getNumSounds(), 1);
    EXPECT_NE (dynamic_cast<SawSound*> (audio.synthesisers[1].getSound (0).get()), nullptr);
    EXPECT_EQ (audio.oscWaveshape[1]->target.load(), 2);
    EXPECT_NE (dynamic_cast<SinVoice*> (audio.synthesisers[0].getVoice (0)), nullptr);

    auto* before = audio.synthesisers[1].getVoice (0);
    // Out-of-range strips (3, -1) and waveshapes (4, -1) must change neither strip 1's voices nor
    // its stored waveshape.
    for (auto [oscillator, waveshape] : { std::pair { 1, 4 }, { 1, -1 }, { 3, 1 }, { -1, 1 } })
    {
        audio.setWaveshape (oscillator, waveshape);
        EXPECT_EQ (audio.synthesisers[1].getVoice (0), before);
        EXPECT_EQ (audio.oscWaveshape[1]->target.load(), 2);
    }
}

TEST (AudioEngine, ANoteOnRacingAWaveshapeChangeIsNotLost)
{
    // The audio thread plays a fresh note at the start of every block while the message
    // thread keeps changing the first strip's waveshape. Old voices may be cut, but every
    // block's note must find a voice: a dropped note leaves its whole block silent.
    Audio audio;
    // With only strip 0 enabled, a silent block can only mean its note found no voice.
    audio.oscEnabled[1]->set (false);
    audio.oscEnabled[2]->set (false);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, silentBlocks { 0 };

    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> output (2, 64);
        juce::MidiBuffer note;
        // The same note-on at sample 0 of every block, so every block should sound.
        note.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

        while (! stop)
        {
            audio.processBlock (output.getArrayOfWritePointers(), 2, 64, &note);
            ++blocks;
            // The whole block's magnitude on channel 0 being zero is what counts as a lost note.
            silentBlocks += output.getMagnitude (0, 0, 64) == 0.0f ? 1 : 0;
        }
    });

    // Voices come from a reserve, so a change takes microseconds: the changes go on
    // until the audio thread has run its blocks among them.
    for (int change = 0; change < 2000 || blocks.load() < 200; ++change)
        audio.setWaveshape (0, change % 3);

    // The audio thread is stopped and joined before its counters are read.
    stop = true;
    audioThread.join();

    // At least 100 blocks, so the race with the waveshape changes was actually run.
    EXPECT_GT (blocks.load(), 100);
    EXPECT_EQ (silentBlocks.load(), 0);
}
