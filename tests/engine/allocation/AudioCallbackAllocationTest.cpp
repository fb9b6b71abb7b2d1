// SPDX-License-Identifier: GPL-3.0-or-later
// Proves the engine's audio callback touches the heap neither to allocate nor to free
// once notes are sounding. AudioThreadAudit replaces the process's allocation
// functions in this test binary only and counts the calls made while it is entered.

#include "EngineWorkload.h"
#include "headless/OfflineRenderer.h"
#include "presets/PresetReader.h"
#include "engine/ParameterTable.h"
#include "support/AudioThreadAudit.h"
#include "support/PresetText.h"
#include "support/SynthTestRig.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    struct HeapUse
    {
        long allocations = 0;
        long releases = 0;
    };

    /** Runs `work` on this thread with counting switched on, and reports what it did. */
    HeapUse countHeapUse (const std::function<void()>& work)
    {
        AudioThreadAudit::resetCounts();
        AudioThreadAudit::enter();
        work();
        AudioThreadAudit::leave();
        const auto counts = AudioThreadAudit::read();
        return { counts.allocations, counts.releases };
    }

    constexpr int blockSize = EngineWorkload::blockSize;
    constexpr int blocksPerSecond = (int) EngineWorkload::sampleRate / blockSize;

    /** An engine running one of the fixed workloads, a second past its first notes. */
    class SoundingEngine
    {
    public:
        explicit SoundingEngine (EngineWorkload::Kind kind)
            : workload (kind),
              renderer (EngineWorkload::sampleRate, blockSize)
        {
            workload.prepare (renderer);
            playWorkload (blocksPerSecond);
        }

        /** The workload's own MIDI, block by block. */
        void playWorkload (int numBlocks)
        {
            for (int i = 0; i < numBlocks; ++i)
                renderer.renderBlock (blockSize, workload.midiForBlock (block++));
        }

        /** `midi` in the first block, then nothing. */
        void render (int numBlocks, const juce::MidiBuffer& midi = {})
        {
            renderer.renderBlock (blockSize, midi);

            for (int i = 1; i < numBlocks; ++i)
                renderer.renderBlock (blockSize, noMidi);
        }

        const EngineWorkload workload;
        OfflineRenderer renderer;
        const juce::MidiBuffer noMidi;
        juce::int64 block = 0;
    };

    juce::MidiBuffer notesAt (std::initializer_list<juce::MidiMessage> messages, int position)
    {
        juce::MidiBuffer midi;

        for (const auto& m : messages)
            midi.addEvent (m, position);

        return midi;
    }
}

//==============================================================================
TEST (AudioCallbackAllocations, NoneWhileFixedWorkloadsPlay)
{
    for (auto kind : { EngineWorkload::Kind::sweptFilterChord, EngineWorkload::Kind::fixedFilterChord,
                       EngineWorkload::Kind::arpeggiatedChord, EngineWorkload::Kind::movingFilterChord,
                       EngineWorkload::Kind::bandLimitedMovingChord, EngineWorkload::Kind::bandLimitedSettledChord })
    {
        SoundingEngine engine (kind);
        SCOPED_TRACE (engine.workload.getName());

        // Four seconds: for the arpeggiator a dozen steps with their note-ons and
        // note-offs, for the never-settling sweep a restrike of the chord.
        const auto use = countHeapUse ([&] { engine.playWorkload (4 * blocksPerSecond); });

        EXPECT_EQ (use.allocations, 0);
        EXPECT_EQ (use.releases, 0);
    }
}

TEST (AudioCallbackAllocations, NoneWhenNotesStartStopAndAreStolenMidBlock)
{
    SoundingEngine engine (EngineWorkload::Kind::sweptFilterChord);

    // Prepared outside the count: the MIDI a device driver or the file reader would hand in.
    const auto releaseTwo = notesAt ({ juce::MidiMessage::noteOff (1, 48), juce::MidiMessage::noteOff (1, 52) }, 100);
    const auto stealVoices = notesAt ({ juce::MidiMessage::noteOn (1, 84, (juce::uint8) 90),
                                        juce::MidiMessage::noteOn (1, 86, (juce::uint8) 90),
                                        juce::MidiMessage::noteOn (1, 88, (juce::uint8) 90) }, 300);
    const auto controllers = notesAt ({ juce::MidiMessage::pitchWheel (1, 12000),
                                        juce::MidiMessage::controllerEvent (1, 64, 127),
                                        juce::MidiMessage::controllerEvent (1, 64, 0) }, 17);
    const auto allOff = notesAt ({ juce::MidiMessage::allNotesOff (1) }, 511);
    const auto pedalAndProgram = notesAt ({ juce::MidiMessage::controllerEvent (3, 64, 127),
                                            juce::MidiMessage::noteOn (3, 60, (juce::uint8) 90),
                                            juce::MidiMessage::noteOff (3, 60),
                                            juce::MidiMessage::programChange (3, 7) }, 40);

    const auto use = countHeapUse ([&]
    {
        engine.render (10, releaseTwo);
        engine.render (10, stealVoices);
        engine.render (10, controllers);
        engine.render (10, pedalAndProgram);
        engine.renderer.getEngine().requestAllNotesOff();   // the panel's panic
        engine.render (10);
        engine.render (blocksPerSecond, allOff);
    });

    EXPECT_EQ (use.allocations, 0);
    EXPECT_EQ (use.releases, 0);
}

TEST (AudioCallbackAllocations, NoneInTheBlocksThatApplyAPresetAndRunItsArpeggio)
{
    SoundingEngine engine (EngineWorkload::Kind::fixedFilterChord);

    testrig::TemporaryFolder temp;
    const auto presetFile = temp.file ("busy.xml");
    ASSERT_TRUE (presetFile.replaceWithText (testrig::busyPresetText()));
    juce::ValueTree preset;
    ASSERT_TRUE (PresetReader::read (presetFile, preset).wasOk());

    // Selecting happens on the message thread: queue writes and new voices, uncounted.
    PresetReader::apply (engine.renderer.getEngine(), PresetReader::readValues (preset).values, PresetReader::Onset::glide);
    const auto chord = notesAt ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100),
                                  juce::MidiMessage::noteOn (1, 63, (juce::uint8) 100),
                                  juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100) }, 40);

    // The first block drains the selection: reset, all notes off, every new value.
    // Then the preset's arpeggiator plays the new chord.
    const auto use = countHeapUse ([&]
    {
        engine.render (1);
        engine.render (3 * blocksPerSecond, chord);
    });

    EXPECT_EQ (use.allocations, 0);
    EXPECT_EQ (use.releases, 0);
}

TEST (AudioCallbackAllocations, NoneInABusyPassageAtAForeignRate)
{
    // Every waveshape, more notes than voices, a sweeping filter of each type, a reset and
    // a device that is not at STK's default rate: the render path must not touch the heap.
    testrig::SynthRig rig (48000.0);
    auto& audio = rig.audio;
    audio.setWaveshape (1, 1);
    audio.setWaveshape (2, 3);
    testrig::SynthRig::settle (*audio.filterDepth, -0.6f);
    testrig::SynthRig::settle (*audio.aSustain, 0.0f);

    constexpr int passageBlockSize = 256;
    std::vector<float> left (passageBlockSize), right (passageBlockSize);
    float* channels[] = { left.data(), right.data() };

    juce::MidiBuffer events;
    events.ensureSize (4096);
    HeapUse use;

    for (int block = 0; block < 200; ++block)
    {
        events.clear();
        if (block % 10 == 0)
            for (int n = 0; n < 10; ++n)
                events.addEvent (juce::MidiMessage::noteOn (1, 40 + 3 * n + block / 10, (juce::uint8) 100), n * 20);
        if (block % 10 == 5)
            for (int n = 0; n < 10; ++n)
                events.addEvent (juce::MidiMessage::noteOff (1, 40 + 3 * n + block / 10), n * 20);

        if (block == 60)
            audio.parameterQueue.push (ParameterChange::forInt (ParameterIds::filterType, 1));
        if (block == 90)
            audio.parameterQueue.push (ParameterChange::forFloat (ParameterIds::filterDepth, 0.8f));
        if (block == 120)
            audio.parameterQueue.push (ParameterChange::forInt (ParameterIds::filterType, 2));
        if (block == 150)
            audio.parameterQueue.push (ParameterChange::forInt (ParameterIds::resetRequest, 0));

        const auto blockUse = countHeapUse ([&] { audio.processBlock (channels, 2, passageBlockSize, &events); });
        use.allocations += blockUse.allocations;
        use.releases += blockUse.releases;
    }

    EXPECT_EQ (use.allocations, 0);
    EXPECT_EQ (use.releases, 0);
}

TEST (AudioCallbackAllocations, NoneWhileHeldNotesPassToANewWaveshapeOrTheOutputFadesOut)
{
    // Voices faded out after a waveshape change are rendered until silent and deleted on
    // the message thread later; the last of them must not free the old sound in the
    // callback. The closing fade is a gain in the callback.
    testrig::SynthRig rig (48000.0);
    auto& audio = rig.audio;
    testrig::SynthRig::settle (*audio.filterDepth, 0.5f);

    constexpr int passageBlockSize = 64;
    std::vector<float> left (passageBlockSize), right (passageBlockSize);
    float* channels[] = { left.data(), right.data() };

    juce::MidiBuffer chord;
    chord.ensureSize (1024);
    for (int n = 0; n < 6; ++n)
        chord.addEvent (juce::MidiMessage::noteOn (1, 48 + 4 * n, (juce::uint8) 100), n);

    const juce::MidiBuffer nothing;
    audio.processBlock (channels, 2, passageBlockSize, &chord);
    HeapUse use;

    for (int block = 1; block < 300; ++block)
    {
        // Two changes within one fade, so a voice still fading in fades out again.
        if (block % 50 == 0 || block % 50 == 2)
            for (int k = 0; k < Audio::numOscillators; ++k)
                audio.setWaveshape (k, (block / 50 + block % 50 + k) % 3);

        if (block == 250)
            audio.fadeOutOutput();

        const auto blockUse = countHeapUse ([&] { audio.processBlock (channels, 2, passageBlockSize, &nothing); });
        use.allocations += blockUse.allocations;
        use.releases += blockUse.releases;
    }

    EXPECT_TRUE (audio.hasFadedOut());
    EXPECT_EQ (use.allocations, 0);
    EXPECT_EQ (use.releases, 0);
}

TEST (AudioCallbackAllocations, NoneWhenTheAudioThreadSwapsVoicesOnAHostsTempo)
{
    // What a plug-in does in its processing call: voices of every waveshape built
    // ahead, then swapped in the callback itself, notes sounding and passing over,
    // quicker than the old ones fade out, so that resting voices run short and fading
    // ones are taken back; and the arpeggiator stepping on a host's song, which stops,
    // jumps and changes its tempo.
    testrig::SynthRig rig (48000.0);
    auto& audio = rig.audio;
    audio.reserveEveryWaveshape();
    audio.arpeggiatorState->set (true);

    constexpr int passageBlockSize = 128;
    std::vector<float> left (passageBlockSize), right (passageBlockSize);
    float* channels[] = { left.data(), right.data() };

    juce::MidiBuffer chord;
    chord.ensureSize (1024);
    for (int n = 0; n < 5; ++n)
        chord.addEvent (juce::MidiMessage::noteOn (1, 50 + 3 * n, (juce::uint8) 100), 2 * n);

    const juce::MidiBuffer nothing;
    SongPosition song;
    song.bpm = 140.0;
    song.hasPosition = true;
    song.isPlaying = true;
    audio.processBlock (channels, 2, passageBlockSize, &chord, &song);

    // The synthesisers' own lock is the framework's; any other is ours.
    for (auto& synth : audio.synthesisers)
        AudioThreadAudit::allowLocksIn (static_cast<juce::Synthesiser*> (&synth), sizeof (juce::Synthesiser));
    AudioThreadAudit::resetCounts();

    for (int block = 1; block < 600; ++block)
    {
        song.ppqPosition += passageBlockSize * song.bpm / 60.0 / 48000.0;
        song.isPlaying = block % 200 < 150;
        if (block % 97 == 0)
            song.ppqPosition = 3.0;
        if (block % 131 == 0)
            song.bpm = song.bpm > 100.0 ? 72.5 : 160.0;

        AudioThreadAudit::enter();
        if (block % 20 < 6)
            for (int k = 0; k < Audio::numOscillators; ++k)
                audio.switchWaveshape (k, (block + k) % 4);

        audio.processBlock (channels, 2, passageBlockSize, block % 100 == 0 ? &chord : &nothing, &song);
        AudioThreadAudit::leave();
    }

    const auto counts = AudioThreadAudit::read();
    AudioThreadAudit::forgetAllowedLocks();

    for (auto& synth : audio.synthesisers)
        EXPECT_EQ (synth.getNumVoices(), Audio::voicesPerOscillator);
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.releases, 0);
    if (AudioThreadAudit::locksAreCounted())
    {
        EXPECT_EQ (counts.otherLocks, 0) << "first at " << counts.firstOtherLock;
        EXPECT_GT (counts.frameworkLocks, 0);
    }
}
