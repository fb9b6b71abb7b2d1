// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Audio.h"
#include "engine/ParameterTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// What the arpeggiator is handed by the message thread while the audio thread runs it:
// a listener that goes away, and a pattern whose message comes late.

namespace
{
    constexpr int C = 60, E = 64, G = 67;

    /** Stays inside shouldFlash for a while, and notes any call that is still running
        after the message thread was told the listener was detached. */
    class SlowListener : public Arpeggiator::Listener
    {
    public:
        void shouldFlash (int) override
        {
            inCall = true;
            const auto until = juce::Time::getMillisecondCounterHiRes() + 2.0;
            while (juce::Time::getMillisecondCounterHiRes() < until) {}   // busy, never waits on anyone
            if (detached)
                ++callsOutlivingDetach;
            inCall = false;
        }

        std::atomic<bool> inCall { false };
        std::atomic<bool> detached { false };
        std::atomic<int> callsOutlivingDetach { 0 };
    };

    /** Renders blocks on its own thread, as a device would, with one key held under a
        fast arpeggio so that steps sound often. */
    class AudioThread
    {
    public:
        explicit AudioThread (Audio& a) : audio (a)
        {
            audio.arpeggiatorState->set (true);
            audio.arpeggiatorBPM->target = 250;
            audio.arpeggiatorBPM->smoothed = 250;
            audio.arpeggiatorResolution->target = 24;  // a step every 1764 samples
            audio.arpeggiatorResolution->smoothed = 24;

            thread = std::thread ([this]
            {
                juce::AudioBuffer<float> output (2, 64);
                juce::MidiBuffer key;
                key.addEvent (juce::MidiMessage::noteOn (1, C, (juce::uint8) 100), 0);

                for (bool first = true; ! stop; first = false)
                    audio.processBlock (output.getArrayOfWritePointers(), 2, 64, first ? &key : nullptr);
            });
        }

        ~AudioThread()
        {
            stop = true;
            thread.join();
        }

    private:
        Audio& audio;
        std::atomic<bool> stop { false };
        std::thread thread;
    };

    bool waitFor (const std::atomic<bool>& flag, double ms = 5000.0)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + ms;
        while (! flag && juce::Time::getMillisecondCounterHiRes() < deadline)
            std::this_thread::yield();
        return flag;
    }
}

TEST (ArpeggiatorHandOver, DetachingTheListenerWaitsForAFlashInProgress)
{
    Audio audio;
    AudioThread audioThread (audio);

    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE (round);
        SlowListener listener;
        audio.arpeggiator.setListener (&listener);
        ASSERT_TRUE (waitFor (listener.inCall)) << "no step flashed";

        audio.arpeggiator.setListener (nullptr);   // a call is running right now
        listener.detached = true;                  // from here on the listener may be gone
        EXPECT_FALSE (listener.inCall);
        EXPECT_EQ (listener.callsOutlivingDetach, 0);
    }
}

TEST (ArpeggiatorHandOver, APatternMessageArrivingAfterTheDrainTakesEffectAtTheNextStep)
{
    // Defaults: 44100 Hz, 120 BPM, resolution 8 (steps of 11025), "Ascending".
    Audio audio;
    auto& arpeggiator = audio.arpeggiator;
    juce::AudioBuffer<float> buffer (2, 512);
    std::vector<std::pair<juce::int64, int>> noteOns;

    for (int block = 0; block < 120; ++block)
    {
        audio.updateParamatersFromQueue();   // the drain at the start of the block

        juce::MidiBuffer midi;
        if (block == 0)
            for (int note : { C, E, G })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

        // E has just sounded at 22050. The panel queues "Descending" and raises the flag,
        // but the message misses this block's drain and only the flag is seen.
        if (block == 44)
            arpeggiator.notesChanged = true;

        arpeggiator.fillBuffer (buffer, midi);

        if (block == 44)
        {
            ASSERT_TRUE (audio.parameterQueue.push (ParameterChange::forInt (ParameterIds::arpeggiatorPattern, 2)));
        }

        for (const auto event : midi)
            if (event.getMessage().isNoteOn())
                noteOns.emplace_back (block * 512 + event.samplePosition, event.getMessage().getNoteNumber());
    }

    const std::vector<std::pair<juce::int64, int>> expected { { 11025, C }, { 22050, E }, { 33075, G },
                                                              { 44100, E }, { 55125, C } };
    EXPECT_EQ (noteOns, expected);
}
