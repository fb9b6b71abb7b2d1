// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/OscillatorSynthesiser.h"

#include <gtest/gtest.h>

namespace
{
    /** Holds its note until released, then rings for a while, so stealing meets held,
        sustained and releasing voices alike. */
    class RingingVoice : public juce::SynthesiserVoice
    {
    public:
        bool canPlaySound (juce::SynthesiserSound*) override { return true; }
        // A start sets the countdown to -1, so a held note never counts down and stays active
        // until stopNote.
        void startNote (int, float, juce::SynthesiserSound*, int) override { samplesLeft = -1; }
        void stopNote (float, bool allowTailOff) override
        {
            // With tail-off the voice rings 300 more samples before freeing itself, so a new note
            // can meet a releasing voice; without tail-off it frees at once.
            if (allowTailOff)
                samplesLeft = 300;
            else
                clearCurrentNote();
        }
        void pitchWheelMoved (int) override {}
        void controllerMoved (int, int) override {}
        void renderNextBlock (juce::AudioBuffer<float>&, int, int numSamples) override
        {
            // The countdown only runs once a release has set it: from 300, five blocks of 64 reach
            // -20, and the voice is cleared in the fifth.
            if (samplesLeft >= 0 && (samplesLeft -= numSamples) < 0)
                clearCurrentNote();
        }

    private:
        // -1 means the note is held and no release is counting down.
        int samplesLeft = -1;
    };

    struct AnySound : juce::SynthesiserSound
    {
        bool appliesToNote (int) override { return true; }
        bool appliesToChannel (int) override { return true; }
    };

    // Both synthesisers get this same setup of eight voices and one sound that takes every note
    // and channel, so any difference in stealing comes from the synthesiser alone.
    void fill (juce::Synthesiser& synth)
    {
        synth.setCurrentPlaybackSampleRate (44100.0);

        for (int i = 0; i < 8; ++i)
            synth.addVoice (new RingingVoice());

        synth.addSound (new AnySound());
    }

    // Listing each voice index's note means that comparing these arrays between two synthesisers
    // checks that every note sits on the same voice.
    juce::Array<int> notesByVoice (const juce::Synthesiser& synth)
    {
        juce::Array<int> notes;

        for (int i = 0; i < synth.getNumVoices(); ++i)
            notes.add (synth.getVoice (i)->getCurrentlyPlayingNote());

        return notes;
    }

    int activeVoices (const juce::Synthesiser& synth)
    {
        int active = 0;

        for (int i = 0; i < synth.getNumVoices(); ++i)
            active += synth.getVoice (i)->isVoiceActive() ? 1 : 0;

        return active;
    }

    /** Key presses, releases and sustain pedal moves, more keys than voices. */
    juce::MidiBuffer randomBlock (juce::Random& random, juce::Array<int>& keysDown)
    {
        juce::MidiBuffer midi;

        // Between zero and three events per block, counted down in the loop condition.
        for (int event = random.nextInt (4); --event >= 0;)
        {
            const int position = random.nextInt (64);
            // Choices 0–4 press a key from 40 to 69 (thirty keys against eight voices), 5–8
            // release a held key, and 9, or an empty keysDown, moves the pedal.
            const int choice = random.nextInt (10);

            if (choice < 5)
            {
                const int note = 40 + random.nextInt (30);
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), position);
                // keysDown lets a release pick only a pressed key; a key struck again is not
                // listed twice.
                keysDown.addIfNotAlreadyThere (note);
            }
            else if (choice < 9 && ! keysDown.isEmpty())
            {
                const int index = random.nextInt (keysDown.size());
                midi.addEvent (juce::MidiMessage::noteOff (1, keysDown[index]), position);
                keysDown.remove (index);
            }
            else
            {
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, random.nextBool() ? 127 : 0), position);
            }
        }

        return midi;
    }
}

TEST (OscillatorSynthesiser, StealsTheSameVoicesAsTheFrameworkRule)
{
    juce::Synthesiser reference;
    OscillatorSynthesiser synth;
    fill (reference);
    fill (synth);

    juce::AudioBuffer<float> buffer (2, 64);
    // A fixed seed makes every run play the same sequence.
    juce::Random random (20240611);
    juce::Array<int> keysDown;
    int blocksStartingFull = 0;

    for (int block = 0; block < 3000; ++block)
    {
        SCOPED_TRACE (block);
        // A block that begins with all eight voices active is one where a new note has to steal.
        blocksStartingFull += activeVoices (synth) == 8 ? 1 : 0;

        const auto midi = randomBlock (random, keysDown);
        // Both synthesisers get the same MIDI; the buffer is never checked, as RingingVoice writes
        // nothing.
        reference.renderNextBlock (buffer, midi, 0, 64);
        synth.renderNextBlock (buffer, midi, 0, 64);

        // The first block whose voice-to-note mapping differs stops the test, and SCOPED_TRACE
        // names that block.
        ASSERT_EQ (notesByVoice (synth), notesByVoice (reference));
    }

    // The sequence must actually have kept the voices busy enough to steal often.
    EXPECT_GT (blocksStartingFull, 500);
}

TEST (OscillatorSynthesiser, EachEventReachesTheVoicesOnceAtItsPosition)
{
    /** Counts its starts and notes how far the block had been rendered at each. */
    struct CountingVoice : juce::SynthesiserVoice
    {
        bool canPlaySound (juce::SynthesiserSound*) override { return true; }
        // The synthesiser renders up to an event's position before starting the note, so rendered
        // here equals the position at which the note-on was handled.
        void startNote (int, float, juce::SynthesiserSound*, int) override { startedAt.add (rendered); }
        void stopNote (float, bool) override { clearCurrentNote(); }
        void pitchWheelMoved (int) override {}
        void controllerMoved (int, int) override {}
        void renderNextBlock (juce::AudioBuffer<float>&, int start, int num) override { rendered = start + num; }

        int rendered = 0;
        juce::Array<int> startedAt;
    };

    constexpr int blockLength = 64;

    // An event beyond the block can only be handled once the block is rendered.
    const std::pair<int, int> positionAndHandledAt[] = { { 0, 0 }, { 31, 31 }, { 63, 63 },
                                                         { 64, 64 }, { 200, 64 } };

    for (auto [position, handledAt] : positionAndHandledAt)
    {
        SCOPED_TRACE (position);
        OscillatorSynthesiser synth;
        synth.setCurrentPlaybackSampleRate (44100.0);
        auto* first = static_cast<CountingVoice*> (synth.addVoice (new CountingVoice()));
        auto* second = static_cast<CountingVoice*> (synth.addVoice (new CountingVoice()));
        synth.addSound (new AnySound());

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), position);
        juce::AudioBuffer<float> buffer (2, blockLength);
        synth.renderNextBlock (buffer, midi, 0, blockLength);

        EXPECT_EQ (first->startedAt, juce::Array<int> { handledAt });
        // An empty second voice shows the note-on was delivered once, not once per pass.
        EXPECT_TRUE (second->startedAt.isEmpty());
    }
}
