// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's three threads at once, as in the running app: the audio callback on one
// thread, MIDI arriving on another, and the message thread (this test's own) moving
// knobs, selecting, overwriting and initialising presets and changing waveshapes.
// Built for ThreadSanitizer in CI, where any unsynchronised access between them fails
// the run; in a plain build it checks that the callback keeps making finite sound.

#include "engine/Audio.h"
#include "engine/ParameterTable.h"
#include "presets/PresetStates.h"
#include "headless/OfflineAudioDevice.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
    constexpr int blockSize = 256;

    class RunningEngine
    {
    public:
        // Copies zeroPreset.xml into the fresh folder before PresetStates is built on it, then
        // starts the engine on an offline device at 44100 Hz and 256-sample blocks, so both worker
        // threads find a prepared engine and a populated preset store from their first iteration.
        RunningEngine()
        {
            presetFolder = testrig::makeTemporaryFolder ("kav_thread_presets");
            juce::File (KAV_SOURCE_DIR).getChildFile ("resources/resourcesFolder/zeroPreset.xml")
                .copyFileTo (presetFolder.getChildFile ("zeroPreset.xml"));
            presets = std::make_unique<PresetStates> (audio, presetFolder);

            OfflineAudioDevice device (44100.0, blockSize);
            audio.audioDeviceAboutToStart (&device);

            // The threads are started last because each touches audio as soon as it runs.
            audioThread = std::thread ([this] { runCallback(); });
            midiThread = std::thread ([this] { playKeyboard(); });
        }

        // stop() joins both workers before PresetStates is destroyed and its folder removed, so no
        // thread can still be using either.
        ~RunningEngine()
        {
            stop();
            presets.reset();
            presetFolder.deleteRecursively();
        }

        // Safe to call twice: after the first call neither thread is joinable, so the destructor's
        // call only sets the flag again.
        void stop()
        {
            stopRequested = true;

            if (midiThread.joinable())
                midiThread.join();

            if (audioThread.joinable())
                audioThread.join();
        }

        /** Message thread: returns once the callback has run `count` more blocks. */
        void waitForBlocks (int count)
        {
            // The target is counted from the blocks already done, so this waits for new blocks; it
            // must be called before stop(), since afterwards the counter no longer advances and
            // the loop would not end.
            const long until = blocks.load() + count;

            while (blocks.load() < until)
                std::this_thread::sleep_for (std::chrono::microseconds (50));
        }

        Audio audio;
        std::unique_ptr<PresetStates> presets;
        // Incremented only by the worker threads and read by the message thread, hence atomic.
        std::atomic<long> blocks { 0 };
        std::atomic<long> nonFiniteSamples { 0 };
        std::atomic<long> midiMessages { 0 };

    private:
        void runCallback()
        {
            // Buffers are allocated once; the callback gets no input channels and two output
            // channels pointing into them.
            std::vector<float> left (blockSize), right (blockSize);
            float* channels[] = { left.data(), right.data() };

            while (! stopRequested)
            {
                audio.audioDeviceIOCallbackWithContext (nullptr, 0, channels, 2, blockSize, {});

                // Every sample of both channels is checked before the block is counted, so a block
                // seen by waitForBlocks has already been scanned.
                for (const auto& channel : { left, right })
                    for (float sample : channel)
                        if (! std::isfinite (sample))
                            ++nonFiniteSamples;

                ++blocks;
            }
        }

        void playKeyboard()
        {
            // Fixed seed: the sequence of message kinds and values repeats each run, though its
            // timing against the callback does not.
            std::mt19937 random (7);
            // Kinds 0 to 9 split as 10% controller 1, 10% pitch wheel (8222 to 8282), 10%
            // all-notes-off, 30% note-off and 40% note-on, the notes on channel 1.
            std::uniform_int_distribution<int> note (30, 90), channel (1, 16), kind (0, 9);

            while (! stopRequested)
            {
                juce::MidiMessage message;

                switch (kind (random))
                {
                    case 0:  message = juce::MidiMessage::controllerEvent (channel (random), 1, note (random)); break;
                    case 1:  message = juce::MidiMessage::pitchWheel (channel (random), 8192 + note (random)); break;
                    case 2:  message = juce::MidiMessage::allNotesOff (channel (random)); break;
                    case 3:
                    case 4:
                    case 5:  message = juce::MidiMessage::noteOff (1, note (random)); break;
                    default: message = juce::MidiMessage::noteOn (1, note (random), (juce::uint8) 100); break;
                }

                // Timestamp in seconds from the millisecond counter.
                message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
                audio.handleIncomingMidiMessage (nullptr, message);
                ++midiMessages;
                // Paces the stream at no more than one message per 300 microseconds.
                std::this_thread::sleep_for (std::chrono::microseconds (300));
            }
        }

        juce::File presetFolder;
        std::atomic<bool> stopRequested { false };
        std::thread audioThread, midiThread;
    };
}

TEST (EngineThreads, PanelPresetsAndWaveshapesWhileTheCallbackAndMidiRun)
{
    RunningEngine engine;
    auto& audio = engine.audio;
    std::mt19937 random (11);
    auto pick = [&random] (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); };

    // Each round waits for one block, so the changes are spread across many callbacks rather than
    // landing between two.
    for (int round = 0; round < 120; ++round)
    {
        // Knobs: a few float and int changes as a drag sends them.
        for (int i = 0; i < 4; ++i)
        {
            // Float parameter indices 0 to 14 get values in hundredths from 0 to 1; the cutoff
            // takes whole values from 20 to 20000.
            audio.parameterQueue.push (ParameterChange::forFloat (pick (0, 14), (float) pick (0, 100) / 100.0f));
            audio.parameterQueue.push (ParameterChange::forInt (ParameterIds::filterCutoff, pick (20, 20000)));
        }

        // round % 6 cycles the six actions, so each runs 20 times over the 120 rounds.
        switch (round % 6)
        {
            case 0: engine.presets->selectPreset (pick (0, 15)); break;
            case 1: engine.presets->overwritePreset (pick (0, 15)); break;
            case 2: engine.presets->initPreset (pick (0, 15)); break;
            case 3: audio.setWaveshape (pick (0, 2), pick (0, 3)); break;
            case 4:
                // reset() runs directly on this thread while the callback is live; the state
                // change then goes through the queue.
                audio.arpeggiator.reset();
                audio.parameterQueue.push (ParameterChange::forBool (ParameterIds::arpeggiatorState, true));
                break;
            default:
                audio.parameterQueue.push (ParameterChange::forBool (ParameterIds::arpeggiatorStopPending, true));
                audio.parameterQueue.push (ParameterChange::forBool (ParameterIds::arpeggiatorState, false));
                break;
        }

        engine.waitForBlocks (1);
    }

    // Joining first means the counters read below hold their final values.
    engine.stop();

    EXPECT_GT (engine.blocks.load(), 120);
    EXPECT_GT (engine.midiMessages.load(), 0);
    EXPECT_EQ (engine.nonFiniteSamples.load(), 0);
}
