// SPDX-License-Identifier: GPL-3.0-or-later
// The plug-in's processor driven directly, as a host drives it: its state, its host
// parameters and the panel's changes in both directions, its output against the
// engine run on the headless host, and what its processing call does on the audio
// thread (AudioThreadAudit replaces the allocation and lock functions in this binary).

#include "HostParameters.h"
#include "PluginFolders.h"
#include "PluginState.h"
#include "SynthPluginEditor.h"
#include "SynthPluginProcessor.h"
#include "engine/ParameterTable.h"
#include "headless/OfflineRenderer.h"
#include "presets/PresetReader.h"
#include "support/AudioThreadAudit.h"
#include "support/PresetText.h"
#include "support/ScopedDataHome.h"
#include "support/TemporaryFolder.h"
#include "voices/SquareSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;

    juce::MemoryBlock stateOf (SynthPluginProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    void setState (SynthPluginProcessor& p, const std::string& bytes)
    {
        p.setStateInformation (bytes.data(), (int) bytes.size());
    }

    void setState (SynthPluginProcessor& p, const juce::String& text)
    {
        setState (p, text.toStdString());
    }

    juce::RangedAudioParameter& hostParameter (SynthPluginProcessor& p, const char* name)
    {
        return p.getHostParameters().parameter (HostParameters::slotOf (
            [name]
            {
                for (int slot = 0; slot < HostParameters::count; ++slot)
                    if (std::string (HostParameters::nameOf (slot)) == name)
                        return HostParameters::idOf (slot);
                return -1;
            }()));
    }

    /** A chord struck at the start and released at `releaseAt`, and the output of
        blocks of the given sizes in turn, from one processor or one headless engine. */
    struct Performance
    {
        std::vector<int> blockSizes;
        int totalSamples;
        int releaseAt;

        juce::MidiBuffer midiFor (int start, int numSamples) const
        {
            juce::MidiBuffer midi;
            for (int note : { 48, 55, 64 })
            {
                if (start == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
                if (releaseAt >= start && releaseAt < start + numSamples)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), releaseAt - start);
            }
            return midi;
        }

        template <typename RenderBlock>
        std::vector<float> play (RenderBlock&& renderBlock) const
        {
            std::vector<float> left;
            for (int start = 0, i = 0; start < totalSamples; ++i)
            {
                const int n = std::min (blockSizes[(size_t) i % blockSizes.size()], totalSamples - start);
                const float* out = renderBlock (n, midiFor (start, n));
                left.insert (left.end(), out, out + n);
                start += n;
            }
            return left;
        }

        int largestBlock() const { return *std::max_element (blockSizes.begin(), blockSizes.end()); }
    };

    std::vector<float> playOnProcessor (SynthPluginProcessor& p, const Performance& performance)
    {
        p.prepareToPlay (rate, performance.largestBlock());
        juce::AudioBuffer<float> buffer (2, performance.largestBlock());
        return performance.play ([&] (int n, juce::MidiBuffer midi)
        {
            buffer.setSize (2, n, false, false, true);
            p.processBlock (buffer, midi);
            return buffer.getReadPointer (0);
        });
    }

    std::vector<float> playOnHeadlessEngine (const juce::String& presetText, const Performance& performance)
    {
        OfflineRenderer renderer (rate, performance.largestBlock());
        if (presetText.isNotEmpty())
        {
            // As kav_render applies its --preset.
            const auto utf8 = presetText.toStdString();
            PresetReader::apply (renderer.getEngine(), PluginState::read (utf8.data(), (int) utf8.size()).values, PresetReader::Onset::immediate);
        }
        return performance.play ([&] (int n, juce::MidiBuffer midi)
        {
            return renderer.renderBlock (n, midi).getReadPointer (0);
        });
    }

    size_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            if (a[i] != b[i])
                return i;
        return a.size() == b.size() ? std::string::npos : std::min (a.size(), b.size());
    }

    /** The default sound with the arpeggiator on, the first strip alone as a saw (whose
        first sample already sounds), a short release and a preset tempo of 100, so that
        the host's tempo is told from it; `changes` replace text. */
    juce::String arpeggioPresetText (std::initializer_list<std::pair<const char*, const char*>> changes = {})
    {
        auto text = testrig::defaultPresetText().replace ("arpeggiatorState=\"0\"", "arpeggiatorState=\"1\"")
                                                .replace ("oscEnabled2=\"1\"", "oscEnabled2=\"0\"")
                                                .replace ("oscEnabled3=\"1\"", "oscEnabled3=\"0\"")
                                                .replace ("arpeggiatorBPM=\"120\"", "arpeggiatorBPM=\"100\"")
                                                .replace ("aRelease=\"0.10000000149011611938\"", "aRelease=\"0.01\"")
                                                .replace ("oscWaveshape1=\"0\"", "oscWaveshape1=\"2\"");
        for (const auto& [from, to] : changes)
            text = text.replace (from, to);
        return text;
    }

    /** Where notes start: the first sound after a silence. */
    std::vector<int> noteStarts (const std::vector<float>& out)
    {
        constexpr int silenceBefore = 100;
        std::vector<int> starts;
        int silent = silenceBefore;
        for (size_t i = 0; i < out.size(); ++i)
        {
            if (out[i] == 0.0f)
            {
                ++silent;
                continue;
            }
            if (silent >= silenceBefore)
                starts.push_back ((int) i);
            silent = 0;
        }
        return starts;
    }

    /** A host's transport: from `fromSample` on it plays (or stands) at `bpm`, at song
        position `ppq` at that sample. A tempo of 0 is a play head that gives none. A host
        with `ticksPerQuarter` tells the position rounded to those ticks. */
    struct SongSegment
    {
        int fromSample;
        bool playing;
        double ppq;
        double bpm;
        int ticksPerQuarter = 0;
    };

    struct TestPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return position; }
        juce::Optional<PositionInfo> position;
    };

    juce::AudioPlayHead::PositionInfo songAt (const std::vector<SongSegment>& song, int sample)
    {
        const SongSegment* segment = &song.front();
        for (const auto& s : song)
            if (s.fromSample <= sample)
                segment = &s;

        juce::AudioPlayHead::PositionInfo info;
        if (segment->bpm > 0.0)
            info.setBpm (segment->bpm);
        info.setIsPlaying (segment->playing);
        auto ppq = segment->playing ? segment->ppq + (sample - segment->fromSample) * segment->bpm / 60.0 / rate
                                    : segment->ppq;
        if (segment->ticksPerQuarter > 0)
            ppq = std::round (ppq * segment->ticksPerQuarter) / segment->ticksPerQuarter;
        info.setPpqPosition (ppq);
        info.setTimeInSamples (sample);
        return info;
    }

    /** Plays `length` samples in blocks of `blockSize` on the processor, the host's
        transport following `song` (none at all when empty) and `midiAt (start, n)`
        giving each block's MIDI; returns the left channel. `toldOnChange`: the play
        head tells the position only in the first block of each segment, as LV2 hosts
        tell it only when the transport changes. */
    std::vector<float> playWithTransport (SynthPluginProcessor& p, const std::vector<SongSegment>& song, int blockSize, int length,
                                          const std::function<juce::MidiBuffer (int start, int numSamples)>& midiAt,
                                          bool toldOnChange = false)
    {
        TestPlayHead playHead;
        p.setPlayHead (song.empty() ? nullptr : &playHead);
        p.prepareToPlay (rate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        std::vector<float> left;

        // The restored sound in force at once rather than gliding there, so that blocks
        // of any size start from the same values.
        buffer.setSize (2, 0);
        juce::MidiBuffer none;
        p.processBlock (buffer, none);
        auto& engine = p.getEngine();
        for (auto* record : engine.floatParameters)
            record->smoothed = record->target.load();
        for (auto* record : engine.intParameters)
            record->smoothed = record->target.load();

        const SongSegment* lastTold = nullptr;

        for (int start = 0; start < length; start += blockSize)
        {
            const int n = std::min (blockSize, length - start);
            if (! song.empty())
            {
                const auto* segment = &song.front();
                for (const auto& s : song)
                    if (s.fromSample <= start)
                        segment = &s;
                playHead.position = {};
                if (! toldOnChange || segment != lastTold)
                    playHead.position = songAt (song, start);
                lastTold = segment;
            }
            buffer.setSize (2, n, false, false, true);
            auto midi = midiAt (start, n);
            p.processBlock (buffer, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        }

        p.setPlayHead (nullptr);
        return left;
    }

    juce::MidiBuffer notesAt (std::initializer_list<int> notes, int at, int start, int numSamples, bool on = true)
    {
        juce::MidiBuffer midi;
        if (at >= start && at < start + numSamples)
            for (int note : notes)
                midi.addEvent (on ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, note), at - start);
        return midi;
    }

    // A preset without the noise waveshape or the random order (which draw from the C
    // library's generator) or latch (timed by the wall clock), so that two runs can
    // agree sample for sample.
    juce::String repeatablePresetText()
    {
        return testrig::busyPresetText().replace ("oscWaveshape3=\"3\"", "oscWaveshape3=\"0\"")
                                        .replace ("arpeggiatorPattern=\"3\"", "arpeggiatorPattern=\"1\"")
                                        .replace ("arpeggiatorLatchState=\"1\"", "arpeggiatorLatchState=\"0\"");
    }
}

//==============================================================================
TEST (PluginSound, EqualsTheHeadlessEngineForAnyBlockSizes)
{
    const std::vector<Performance> performances {
        { { 256 }, 48000, 30000 },
        { { 1 }, 24000, 12000 },                            // one sample at a time
        { { 1, 7, 512, 64, 3, 1000, 128 }, 48000, 24000 },  // blocks that change every call
    };

    for (const auto& performance : performances)
    {
        for (const auto& preset : { juce::String(), repeatablePresetText() })
        {
            SCOPED_TRACE (juce::String (performance.blockSizes.size()) + " block sizes from " + juce::String (performance.blockSizes[0]) + ", preset: " + juce::String ((int) preset.isNotEmpty()));
            SynthPluginProcessor processor;
            if (preset.isNotEmpty())
                setState (processor, preset);

            const auto plugin = playOnProcessor (processor, performance);
            const auto engine = playOnHeadlessEngine (preset, performance);

            EXPECT_EQ (firstDifference (plugin, engine), std::string::npos);
            EXPECT_GT (*std::max_element (plugin.begin(), plugin.end()), 0.01f);
        }
    }
}

TEST (PluginSound, ARestoredLevelIsInForceFromTheFirstSample)
{
    // A session restored, or a preset chosen on the panel, before the first block:
    // every sample is 0.8 times the default level's, the first too, not a glide from 1.
    const auto atLevel = testrig::defaultPresetTextWith ({ { "masterLevel", "0.8" } });
    const Performance chord { { 256 }, 24000, 16000 };

    SynthPluginProcessor full;
    const auto reference = playOnProcessor (full, chord);
    ASSERT_GT (*std::max_element (reference.begin(), reference.end()), 0.01f);

    const std::vector<std::pair<const char*, std::function<void (SynthPluginProcessor&)>>> ways {
        { "session restored", [&] (SynthPluginProcessor& p) { setState (p, atLevel); } },
        { "preset selected before the first block", [&] (SynthPluginProcessor& p)
          {
              const auto text = atLevel.toStdString();
              PresetReader::send (p.getEngine(), PluginState::read (text.data(), (int) text.size()).values, PresetReader::Onset::glide);
          } },
    };

    for (const auto& [what, choose] : ways)
    {
        SCOPED_TRACE (what);
        SynthPluginProcessor processor;
        choose (processor);
        const auto played = playOnProcessor (processor, chord);

        ASSERT_EQ (played.size(), reference.size());
        size_t differing = 0, first = std::string::npos;
        for (size_t i = 0; i < played.size(); ++i)
            if (played[i] != 0.8f * reference[i])
                first = std::min (first, i), ++differing;

        EXPECT_EQ (differing, 0u) << "first at sample " << first;
    }
}

//==============================================================================
TEST (PluginState, IsThePresetFileAndComesBackExactly)
{
    SynthPluginProcessor first;
    setState (first, testrig::busyPresetText().replace ("filterQ=\"4\"", "filterQ=\"3.1415927410125732422\""));
    const auto saved = stateOf (first);

    EXPECT_TRUE (saved.toString().startsWith ("<?xml"));
    EXPECT_TRUE (saved.toString().contains ("filterQ=\"3.1415927410125732422\""));

    SynthPluginProcessor second;
    second.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateOf (second), saved);

    for (int slot = 0; slot < HostParameters::count; ++slot)
        EXPECT_EQ (second.soundValue (slot), first.soundValue (slot)) << HostParameters::nameOf (slot);

    // Once the audio thread has taken it in, the host's parameters show it too.
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    second.prepareToPlay (rate, 64);
    second.processBlock (buffer, midi);
    second.syncWithPanel();
    EXPECT_EQ (stateOf (second), saved);
    EXPECT_EQ (hostParameter (second, "filterType").getCurrentValueAsText(), "band-pass");
    EXPECT_EQ (hostParameter (second, "oscWaveshape1").getCurrentValueAsText(), "saw");
    EXPECT_NEAR (hostParameter (second, "filterCutoff").convertFrom0to1 (hostParameter (second, "filterCutoff").getValue()), 1200.0f, 0.5f);
}

TEST (PluginState, AStateThatIsNoPresetDocumentGivesTheDefaultSound)
{
    SynthPluginProcessor fresh;
    const auto defaultState = stateOf (fresh);
    const auto busy = testrig::busyPresetText();

    const std::vector<std::pair<const char*, juce::String>> states {
        { "empty", "" },
        { "truncated", busy.substring (0, busy.length() / 2) },
        { "deep nesting", juce::String::repeatedString ("<a>", 100000) },
        { "entity expansion", "<!DOCTYPE p [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                              "<KAV_PRESET><FLOATS masterLevel=\"&b;\"/></KAV_PRESET>" },
        { "another program's document", "<session><track name=\"synth\"/></session>" },
    };

    for (const auto& [what, text] : states)
    {
        SynthPluginProcessor processor;
        setState (processor, busy);
        setState (processor, text);
        EXPECT_EQ (stateOf (processor), defaultState) << what;
    }

    for (const auto& bytes : { std::string ("\x01\x02 binary \xff\xfe\0 and on", 20), std::string (1 << 20, '<') })
    {
        SynthPluginProcessor processor;
        setState (processor, bytes);
        EXPECT_EQ (stateOf (processor), defaultState) << bytes.size() << " bytes";
    }

    SynthPluginProcessor processor;
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (stateOf (processor), defaultState);
}

TEST (PluginState, AValueMissingOrNoNumberPlaysItsDefaultAndTheRestAsStored)
{
    const auto busy = testrig::busyPresetText();
    std::vector<juce::String> boolNames;
    for (int i = 0; i < ParameterIds::numStoredBool; ++i)
        boolNames.push_back (boolParameterTable[i].name);

    struct Case { const char* what; juce::String state; std::vector<juce::String> atDefault; };
    const std::vector<Case> cases {
        { "masterLevel missing", busy.replace ("masterLevel=\"0.8\"", ""), { "masterLevel" } },
        { "a word for a number", busy.replace ("filterQ=\"4\"", "filterQ=\"loud\""), { "filterQ" } },
        { "nan", busy.replace ("filterQ=\"4\"", "filterQ=\"nan\""), { "filterQ" } },
        { "1e9 as a whole number", busy.replace ("arpeggiatorBPM=\"180\"", "arpeggiatorBPM=\"1e9\""), { "arpeggiatorBPM" } },
        { "two missing", busy.replace ("oscWaveshape1=\"2\"", "").replace ("beatActive2=\"0\"", ""), { "oscWaveshape1", "beatActive2" } },
        { "a group missing", busy.replace ("<BOOLS", "<NOTBOOLS"), boolNames },
    };

    SynthPluginProcessor stored;
    setState (stored, busy);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SynthPluginProcessor processor;
        setState (processor, c.state);

        for (int slot = 0; slot < HostParameters::count; ++slot)
        {
            const juce::String name (HostParameters::nameOf (slot));
            const bool atDefault = std::find (c.atDefault.begin(), c.atDefault.end(), name) != c.atDefault.end();
            const float expected = atDefault ? StoredParameterValues::defaults().valueOf (HostParameters::idOf (slot))
                                             : stored.soundValue (slot);
            EXPECT_EQ (processor.soundValue (slot), expected) << name;
        }
    }
}

TEST (PluginState, TakesThePresetFilesKavRenderTakes)
{
    SynthPluginProcessor fresh;
    const auto defaultState = stateOf (fresh);

    for (const auto* name : { "arpeggio-up.xml", "swept-bandpass.xml", "fixed-highpass.xml" })
    {
        juce::MemoryBlock preset;
        ASSERT_TRUE (juce::File (KAV_SOURCE_DIR).getChildFile ("tools/golden").getChildFile (name).loadFileAsData (preset));
        SynthPluginProcessor processor;
        processor.setStateInformation (preset.getData(), (int) preset.getSize());
        EXPECT_NE (stateOf (processor), defaultState) << name;
    }
}

TEST (PluginState, OutOfRangeValuesAreHeldToTheControlsRanges)
{
    SynthPluginProcessor processor;
    setState (processor, testrig::busyPresetText().replace ("filterCutoff=\"1200\"", "filterCutoff=\"99999\"")
                                                     .replace ("masterLevel=\"0.8\"", "masterLevel=\"-5\""));
    const auto text = stateOf (processor).toString();
    EXPECT_TRUE (text.contains ("filterCutoff=\"20000\"")) << text;
    EXPECT_TRUE (text.contains ("masterLevel=\"0\"")) << text;
}

//==============================================================================
TEST (PluginParameters, AreTheStoredParametersWithThePanelsRanges)
{
    SynthPluginProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), HostParameters::count);

    struct Expected { const char* name; float start, end; int steps; bool isBoolean; };
    for (const auto& e : { Expected { "masterLevel", 0.0f, 3.0f, 0x7fffffff, false },
                           Expected { "filterCutoff", 20.0f, 20000.0f, 19981, false },
                           Expected { "arpeggiatorSwing", -100.0f, 100.0f, 201, false },
                           Expected { "oscWaveshape2", 0.0f, 3.0f, 4, false },
                           Expected { "filterType", 0.0f, 2.0f, 3, false },
                           Expected { "beatActive8", 0.0f, 1.0f, 2, true } })
    {
        auto& p = hostParameter (processor, e.name);
        EXPECT_EQ (p.getParameterID(), e.name);
        EXPECT_EQ (p.getName (100), e.name);
        EXPECT_EQ (p.getNormalisableRange().start, e.start) << e.name;
        EXPECT_EQ (p.getNormalisableRange().end, e.end) << e.name;
        EXPECT_EQ (p.getNumSteps(), e.steps) << e.name;
        EXPECT_EQ (p.isBoolean(), e.isBoolean) << e.name;
        EXPECT_TRUE (p.isAutomatable());
    }

    EXPECT_EQ (hostParameter (processor, "oscWaveshape1").getAllValueStrings(),
               juce::StringArray ({ "sine", "square", "saw", "noise" }));
    EXPECT_EQ (hostParameter (processor, "filterType").getAllValueStrings(),
               juce::StringArray ({ "low-pass", "high-pass", "band-pass" }));
}

TEST (PluginParameters, AHostChangeReachesTheEngineInOrderAndTheEditorsCount)
{
    SynthPluginProcessor processor;
    auto& engine = processor.getEngine();
    processor.prepareToPlay (rate, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;

    auto& cutoff = hostParameter (processor, "filterCutoff");
    const auto editsBefore = processor.getHostParameters().hostEditCount (HostParameters::slotOf (ParameterIds::filterCutoff));

    // An older panel message and a newer host change to the same parameter: the host wins.
    engine.parameterQueue.push (ParameterChange::forInt (ParameterIds::filterCutoff, 500));
    cutoff.setValueNotifyingHost (cutoff.convertTo0to1 (3000.0f));
    processor.processBlock (buffer, midi);

    EXPECT_EQ (engine.filterCutoff->target.load(), 3000);
    EXPECT_EQ (processor.getHostParameters().hostEditCount (HostParameters::slotOf (ParameterIds::filterCutoff)), editsBefore + 1);
}

TEST (PluginParameters, AHostValueOutsideTheRangeIsHeldToIt)
{
    // A host may send a normalised value past 0 or 1 (automation drawn past its lane, a
    // wrapper's rounding). The engine plays the bound, and the value the session saves
    // is the bound too, not one that no control can show.
    constexpr float infinity = std::numeric_limits<float>::infinity();
    struct Case { int id; float normalised; float held; };
    const Case cases[] {
        { ParameterIds::filterDepth,  1.5f,      1.0f },     // a float, past either end
        { ParameterIds::filterDepth,  -0.5f,     -1.0f },
        { ParameterIds::aAttack,      infinity,  5.0f },
        { ParameterIds::filterCutoff, -2.0f,     20.0f },    // a whole number
        { ParameterIds::octaveShift1, -infinity, -3.0f },
        { ParameterIds::filterType,   1.25f,     2.0f },     // a choice
        { ParameterIds::oscEnabled1 + 1, -0.5f, 0.0f },  // a switch
        { ParameterIds::oscEnabled1 + 1, 1.5f,  1.0f },
    };

    SynthPluginProcessor processor;
    processor.prepareToPlay (rate, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;

    for (const auto& c : cases)
    {
        const int slot = HostParameters::slotOf (c.id);
        SCOPED_TRACE (juce::String (HostParameters::nameOf (slot)) + " at " + juce::String (c.normalised));
        processor.getHostParameters().parameter (slot).setValueNotifyingHost (c.normalised);
        processor.processBlock (buffer, midi);

        EXPECT_EQ (HostParameters::engineTarget (processor.getEngine(), slot), c.held);
        EXPECT_EQ (processor.soundValue (slot), c.held);
    }

    // A value that is no number at all is no change: the engine and the saved session
    // keep what the host set before, and it is not taken afresh in every block.
    const int depth = HostParameters::slotOf (ParameterIds::filterDepth);
    auto& parameter = processor.getHostParameters().parameter (depth);
    parameter.setValueNotifyingHost (0.75f);
    processor.processBlock (buffer, midi);
    parameter.setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    const auto edits = processor.getHostParameters().hostEditCount (depth);

    for (int block = 0; block < 3; ++block)
        processor.processBlock (buffer, midi);

    EXPECT_EQ (HostParameters::engineTarget (processor.getEngine(), depth), 0.5f);
    EXPECT_EQ (processor.soundValue (depth), 0.5f);
    EXPECT_EQ (processor.getHostParameters().hostEditCount (depth), edits);
}

TEST (PluginParameters, AHostWaveshapeSoundsFromTheBlockItArrivesIn)
{
    // A chord held on the first strip, a saw; the host chooses the square in the block
    // that starts at sample 24576. From that block on the plug-in must sound exactly as the
    // engine whose voices were replaced right before it, in blocks the size of a sound
    // card's and of an export's alike, with no message thread turning. Until that block
    // the saw stays installed: not the host's thread setting the value, nor the message
    // thread's timer turning after it, may swap voices the audio thread is playing.
    const auto preset = arpeggioPresetText ({ { "arpeggiatorState=\"1\"", "arpeggiatorState=\"0\"" } });
    constexpr int changeAt = 24576, length = 49152;

    for (int blockSize : { 256, 4096 })
    {
        SCOPED_TRACE ("blocks of " + juce::String (blockSize));
        SynthPluginProcessor processor;
        setState (processor, preset);
        processor.prepareToPlay (rate, blockSize);
        auto& waveshape = hostParameter (processor, "oscWaveshape1");
        const auto soundsSquare = [&processor]
        {
            return dynamic_cast<SquareSound*> (processor.getEngine().synthesisers[0].getSound (0).get()) != nullptr;
        };

        OfflineRenderer expected (rate, blockSize);
        const auto utf8 = preset.toStdString();
        PresetReader::apply (expected.getEngine(), PluginState::read (utf8.data(), (int) utf8.size()).values,
                             PresetReader::Onset::immediate);

        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int start = 0; start < length; start += blockSize)
        {
            const auto chord = notesAt ({ 45, 52, 57 }, 0, start, blockSize);
            if (start == changeAt)
            {
                waveshape.setValueNotifyingHost (waveshape.convertTo0to1 (1.0f));
                processor.syncWithPanel();   // the timer's turn
                EXPECT_FALSE (soundsSquare()) << "installed before its block, off the audio thread";
                expected.getEngine().setWaveshape (0, 1);
            }

            auto midi = chord;
            processor.processBlock (buffer, midi);
            const auto& reference = expected.renderBlock (blockSize, chord);

            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (buffer.getSample (0, i), reference.getSample (0, i)) << "sample " << start + i;

            ASSERT_EQ (soundsSquare(), start >= changeAt) << "after the block at sample " << start;
        }
    }
}

TEST (PluginParameters, APanelChangeIsReportedToTheHost)
{
    struct HostListener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { changes.push_back ({ index, value }); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::vector<std::pair<int, float>> changes;
    } host;

    SynthPluginProcessor processor;
    processor.addListener (&host);
    processor.prepareToPlay (rate, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    // What a knob and a switch on the panel send.
    processor.getEngine().parameterQueue.push (ParameterChange::forFloat (ParameterIds::aRelease, 2.5f));
    processor.getEngine().parameterQueue.push (ParameterChange::forBool (ParameterIds::arpeggiatorState, true));
    processor.processBlock (buffer, midi);
    processor.syncWithPanel();

    const int release = HostParameters::slotOf (ParameterIds::aRelease);
    const int arpeggiator = HostParameters::slotOf (ParameterIds::arpeggiatorState);
    EXPECT_EQ (host.changes.size(), 2u);
    EXPECT_EQ (processor.soundValue (release), 2.5f);
    EXPECT_NEAR (hostParameter (processor, "aRelease").convertFrom0to1 (hostParameter (processor, "aRelease").getValue()), 2.5f, 1.0e-5f);
    EXPECT_EQ (hostParameter (processor, "arpeggiatorState").getValue(), 1.0f);

    // The report comes back through the host parameter without moving the engine again.
    const auto editsBefore = processor.getHostParameters().hostEditCount (release);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.getHostParameters().hostEditCount (release), editsBefore);
    EXPECT_EQ (processor.getEngine().aRelease->target.load(), 2.5f);
    EXPECT_EQ (processor.soundValue (arpeggiator), 1.0f);

    processor.removeListener (&host);
}

TEST (PluginParameters, AHostChangeMadeBeforeTheReportIsNotWrittenOver)
{
    // The engine has taken a value the host has not yet been told of (a panel knob, a
    // restored session), and then the host sets its own before the message thread
    // reports: the host's is the newer one and must reach the engine.
    struct Case { const char* what; std::function<void (SynthPluginProcessor&)> change; };
    const Case cases[] {
        { "panel knob", [] (SynthPluginProcessor& p)
          { p.getEngine().parameterQueue.push (ParameterChange::forFloat (ParameterIds::fDecay, 0.02f)); } },
        { "restored session", [] (SynthPluginProcessor& p)
          { setState (p, testrig::defaultPresetText().replace ("fDecay=\"0.30000001192092895508\"", "fDecay=\"0.02\"")); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SynthPluginProcessor processor;
        processor.prepareToPlay (rate, 64);
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        auto& decay = hostParameter (processor, "fDecay");

        c.change (processor);
        processor.processBlock (buffer, midi);
        decay.setValueNotifyingHost (1.0f);
        processor.syncWithPanel();
        processor.processBlock (buffer, midi);

        EXPECT_EQ (decay.getValue(), 1.0f);
        EXPECT_EQ (processor.getEngine().fDecay->target.load(), decay.convertFrom0to1 (1.0f));
    }
}

//==============================================================================
namespace
{
    /** A preset folder of its own for the plug-in ($XDG_DATA_HOME), with preset 6 (B6
        is index 13) holding other values than the default: a master level of 2.5 and
        the square waveshape on strip 2. */
    struct PresetFolderWithB6
    {
        PresetFolderWithB6()
        {
            // The template a bundle carries; this binary has no bundle around it.
            const auto folder = PluginFolders::presetFolder();
            folder.createDirectory();
            juce::File (KAV_SOURCE_DIR "/resources/resourcesFolder/zeroPreset.xml").copyFileTo (folder.getChildFile ("zeroPreset.xml"));
            testrig::writeBytes (folder.getChildFile ("preset14.xml"),
                                 testrig::defaultPresetText().replace ("masterLevel=\"1\"", "masterLevel=\"2.5\"")
                                                             .replace ("oscWaveshape2=\"0\"", "oscWaveshape2=\"1\""));
        }

        testrig::TemporaryFolder dataHome;
        testrig::ScopedDataHome usesDataHome { dataHome.folder };
    };

    juce::Component* findById (juce::Component& parent, const juce::String& id)
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getComponentID() == id)
                return child;

            if (auto* found = findById (*child, id))
                return found;
        }

        return nullptr;
    }

    /** The host's side of a processor: every change and gesture in order, as
        "begin masterLevel", "value masterLevel 2.5", "end masterLevel". */
    struct HostRecorder : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float value) override
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p->getParameters()[index]);
            events.add ("value " + nameOf (index) + " " + juce::String (parameter->convertFrom0to1 (value)));
        }

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + nameOf (index)); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + nameOf (index)); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        static juce::String nameOf (int index) { return HostParameters::nameOf (index); }

        juce::StringArray events;
    };
}

TEST (PluginEditor, ShowsTheSessionsSoundWhenItOpensAndWhenASessionIsRestored)
{
    // Each value as its control shows it (a choice is one radio button per value on the
    // panel, "filterType.2"; ENV shows percent), and what the value enables: noise has
    // no pitch controls, the arpeggiator's knobs answer only while it is on.
    using Check = std::function<bool (juce::Component& editor)>;
    const auto lit = [] (const char* id) -> Check
    {
        return [id] (juce::Component& editor)
        {
            auto* button = dynamic_cast<juce::Button*> (findById (editor, id));
            return button != nullptr && button->getToggleState();
        };
    };
    const auto shows = [] (const char* id, double value) -> Check
    {
        return [id, value] (juce::Component& editor)
        {
            auto* slider = dynamic_cast<juce::Slider*> (findById (editor, id));
            return slider != nullptr && std::abs (slider->getValue() - value) < 1.0e-9;
        };
    };
    const auto enabled = [] (const char* id, bool expected) -> Check
    {
        return [id, expected] (juce::Component& editor)
        {
            auto* control = findById (editor, id);
            return control != nullptr && control->isEnabled() == expected;
        };
    };

    struct Case { const char* name; const char* stored; Check check; };
    const Case cases[] {
        { "filterType",       "2",    lit ("filterType.2") },
        { "oscWaveshape2",    "1",    lit ("oscWaveshape2.1") },
        { "filterDepth",      "-0.5", shows ("filterDepth", -50.0) },
        { "oscLevel3",        "0.25", shows ("oscLevel3", 0.25) },
        { "oscWaveshape1",    "3",    enabled ("detuneAmount1", false) },
        { "arpeggiatorState", "1",    enabled ("arpeggiatorBPM", true) },
    };

    testrig::TemporaryFolder dataHome;
    testrig::ScopedDataHome usesDataHome (dataHome.folder);

    for (const bool openFirst : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (openFirst ? ", restored while open" : ", opened on it"));
            SynthPluginProcessor processor;
            std::unique_ptr<juce::AudioProcessorEditor> editor;
            juce::Component window;
            const auto open = [&]
            {
                editor.reset (processor.createEditorIfNeeded());
                window.addAndMakeVisible (*editor);
            };

            if (openFirst)
                open();

            setState (processor, testrig::defaultPresetTextWith ({ { c.name, c.stored } }));

            if (! openFirst)
                open();

            EXPECT_TRUE (c.check (*editor));
            processor.editorBeingDeleted (editor.get());
        }
    }

}

TEST (PluginEditor, OpeningItChangesNeitherTheSoundNorTheHostsValues)
{
    // A session with values the knobs can only show rounded to their steps (the strips'
    // default level of 1/6 as 0.17, a master level of 0.777 as 0.78) and strips that are
    // no sine. Its editor opens while a chord sounds and audio blocks run: the output
    // stays sample for sample that of the same session without an editor, and the host
    // hears of no change.
    const auto session = testrig::defaultPresetTextWith ({ { "masterLevel", "0.777" },
                                                           { "oscWaveshape1", "2" },
                                                           { "oscWaveshape2", "1" } });
    constexpr int blockSize = 256, numBlocks = 48, openAt = 8;

    testrig::TemporaryFolder dataHome;
    testrig::ScopedDataHome usesDataHome (dataHome.folder);

    SynthPluginProcessor withEditor, without;
    SynthPluginProcessor* const processors[] = { &withEditor, &without };
    std::vector<float> heard[2];

    for (auto* p : processors)
    {
        setState (*p, session);
        p->prepareToPlay (rate, blockSize);
    }

    HostRecorder host;
    withEditor.addListener (&host);
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Component window;
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int block = 0; block < numBlocks; ++block)
    {
        if (block == openAt)
        {
            editor.reset (withEditor.createEditorIfNeeded());
            window.addAndMakeVisible (*editor);
        }

        for (size_t i = 0; i < std::size (processors); ++i)
        {
            auto midi = notesAt ({ 48, 55, 64 }, 0, block * blockSize, blockSize);
            processors[i]->processBlock (buffer, midi);
            heard[i].insert (heard[i].end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
            processors[i]->syncWithPanel();
        }

        // The panel's asynchronous messages, if it posted any, go out here.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    EXPECT_EQ (firstDifference (heard[0], heard[1]), std::string::npos);
    EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");

    for (int slot = 0; slot < HostParameters::count; ++slot)
    {
        EXPECT_EQ (withEditor.getHostParameters().exactValue (slot), without.getHostParameters().exactValue (slot))
            << HostParameters::nameOf (slot);
        EXPECT_EQ (withEditor.getHostParameters().parameter (slot).getValue(), without.getHostParameters().parameter (slot).getValue())
            << HostParameters::nameOf (slot);
    }

    // And it shows that sound, as near as its steps allow.
    auto* level = dynamic_cast<juce::Slider*> (findById (*editor, "masterLevel"));
    ASSERT_NE (level, nullptr);
    EXPECT_DOUBLE_EQ (level->getValue(), 0.78);
    auto* saw = dynamic_cast<juce::Button*> (findById (*editor, "oscWaveshape1.2"));
    ASSERT_NE (saw, nullptr);
    EXPECT_TRUE (saw->getToggleState());

    withEditor.removeListener (&host);
    withEditor.editorBeingDeleted (editor.get());
    editor.reset();
}

TEST (PluginPrograms, AreTheSixteenPresetsNamedAsThePanelNamesThem)
{
    SynthPluginProcessor processor;
    ASSERT_EQ (processor.getNumPrograms(), 16);
    EXPECT_EQ (processor.getProgramName (0), "A1");
    EXPECT_EQ (processor.getProgramName (7), "A8");
    EXPECT_EQ (processor.getProgramName (8), "B1");
    EXPECT_EQ (processor.getProgramName (15), "B8");
}

TEST (PluginPrograms, SelectThePresetWithTheEditorClosed)
{
    // The host's choice of program and a MIDI program change in the host's MIDI, with
    // no editor: the message thread's pass reads the preset file and sends it.
    struct Case { const char* what; std::function<void (SynthPluginProcessor&, juce::MidiBuffer&)> choose; };
    const Case cases[] {
        { "host's program",       [] (SynthPluginProcessor& p, juce::MidiBuffer&) { p.setCurrentProgram (13); } },
        { "MIDI program change",  [] (SynthPluginProcessor&, juce::MidiBuffer& midi)
                                  { midi.addEvent (juce::MidiMessage::programChange (5, 13), 10); } },
    };

    PresetFolderWithB6 presets;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SynthPluginProcessor processor;
        processor.prepareToPlay (rate, 64);
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi, none;

        c.choose (processor, midi);
        processor.processBlock (buffer, midi);
        processor.syncWithPanel();            // selects: reads preset14.xml, sends it
        processor.processBlock (buffer, none);
        processor.syncWithPanel();            // reports what the engine took

        EXPECT_EQ (processor.getEngine().masterLevel->target.load(), 2.5f);
        EXPECT_EQ (processor.getEngine().oscWaveshape[1]->target.load(), 1);
        EXPECT_EQ (dynamic_cast<SquareSound*> (processor.getEngine().synthesisers[1].getSound (0).get()) != nullptr, true)
            << "strip 2's voices are square ones";
        EXPECT_NEAR (hostParameter (processor, "masterLevel").convertFrom0to1 (hostParameter (processor, "masterLevel").getValue()), 2.5f, 1.0e-5f);
        EXPECT_EQ (processor.getCurrentProgram(), 13);
    }
}

TEST (PluginPrograms, OutsideTheSixteenChangesNothing)
{
    PresetFolderWithB6 presets;
    SynthPluginProcessor processor;
    processor.prepareToPlay (rate, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    for (int program : { -1, 16, 127, 1 << 30 })
        processor.setCurrentProgram (program);

    midi.addEvent (juce::MidiMessage::programChange (1, 16), 0);
    processor.processBlock (buffer, midi);
    processor.syncWithPanel();
    processor.processBlock (buffer, midi);

    EXPECT_EQ (processor.getEngine().masterLevel->target.load(), 1.0f);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST (PluginPrograms, AHostsProgramSelectsOnTheOpenPanel)
{
    PresetFolderWithB6 presets;
    SynthPluginProcessor processor;
    processor.prepareToPlay (rate, 64);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    juce::Component window;
    window.addAndMakeVisible (*editor);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    processor.setCurrentProgram (13);
    processor.syncWithPanel();
    processor.processBlock (buffer, midi);

    EXPECT_EQ (processor.getEngine().masterLevel->target.load(), 2.5f);
    auto* square = dynamic_cast<juce::Button*> (findById (*editor, "oscWaveshape2.1"));
    ASSERT_NE (square, nullptr);
    EXPECT_TRUE (square->getToggleState()) << "the panel shows the selected preset";

    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

TEST (PluginEditor, DrawsWithThePanelsLookWithoutTouchingTheHosts)
{
    // A host whose framework default is the newer look (as in a GTK host): the editor
    // and every control of its panel draw with the program's look, and the host's
    // default stays its own.
    juce::LookAndFeel_V4 hostLook;
    auto& testDefault = juce::LookAndFeel::getDefaultLookAndFeel();
    juce::LookAndFeel::setDefaultLookAndFeel (&hostLook);

    testrig::TemporaryFolder dataHome;
    testrig::ScopedDataHome usesDataHome (dataHome.folder);
    {
        SynthPluginProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        juce::Component window;
        window.addAndMakeVisible (*editor);

        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &hostLook);
        EXPECT_TRUE (typeid (editor->getLookAndFeel()) == typeid (juce::LookAndFeel_V3));

        for (const char* control : { "masterLevel", "arpeggiatorPattern", "oscEnabled1", "filterType.2" })
        {
            auto* found = findById (*editor, control);
            ASSERT_NE (found, nullptr) << control;
            EXPECT_EQ (&found->getLookAndFeel(), &editor->getLookAndFeel()) << control;
        }

        processor.editorBeingDeleted (editor.get());
    }
    juce::LookAndFeel::setDefaultLookAndFeel (&testDefault);
}

TEST (PluginEditor, SwitchesAndChoicesAreGesturesAroundTheirValue)
{
    // What a click on each kind of control tells the host, in order: the gesture opens,
    // the value the engine took is reported, the gesture closes.
    struct Case { const char* control; const char* parameter; const char* value; };
    const Case cases[] {
        { "oscEnabled2",      "oscEnabled2",      "0" },   // a switch
        { "oscWaveshape1.2",  "oscWaveshape1",    "2" },   // a choice's button
        { "filterType.1",     "filterType",       "1" },
        { "arpeggiatorState", "arpeggiatorState", "1" },   // enables the steps
        { "beatActive3",      "beatActive3",      "0" },   // an arpeggiator step
    };

    testrig::TemporaryFolder dataHome;
    testrig::ScopedDataHome usesDataHome (dataHome.folder);
    SynthPluginProcessor processor;
    processor.prepareToPlay (rate, 64);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    // On the screen: a menu stays open only over a window that is showing.
    juce::Component window;
    window.setSize (SynthPluginEditor::width, SynthPluginEditor::height);
    window.addAndMakeVisible (*editor);
    window.addToDesktop (0);
    window.setVisible (true);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    // The message loop and a block run once before the clicks, as in a host.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    processor.processBlock (buffer, midi);
    processor.syncWithPanel();

    HostRecorder host;
    processor.addListener (&host);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.control);
        host.events.clear();
        auto* button = dynamic_cast<juce::Button*> (findById (*editor, c.control));
        ASSERT_NE (button, nullptr);

        button->triggerClick();
        for (int tick = 0; tick < 10 && ! host.events.contains (juce::String ("end ") + c.parameter); ++tick)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
            processor.processBlock (buffer, midi);
        }

        const juce::String parameter (c.parameter);
        EXPECT_EQ (host.events.joinIntoString (", "),
                   "begin " + parameter + ", value " + parameter + " " + c.value + ", end " + parameter);
    }

    // The pattern box: its menu opened, "Random" chosen as the menu's own callback
    // chooses it (the box's value set, its listeners told afterwards).
    {
        SCOPED_TRACE ("arpeggiatorPattern");
        host.events.clear();
        auto* box = dynamic_cast<juce::ComboBox*> (findById (*editor, "arpeggiatorPattern"));
        ASSERT_NE (box, nullptr);

        box->showPopup();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        EXPECT_EQ (host.events.joinIntoString (", "), "begin arpeggiatorPattern");

        box->hidePopup();
        box->setSelectedId (3);
        for (int tick = 0; tick < 10 && ! host.events.contains ("end arpeggiatorPattern"); ++tick)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
            processor.processBlock (buffer, midi);
        }

        EXPECT_EQ (host.events.joinIntoString (", "),
                   "begin arpeggiatorPattern, value arpeggiatorPattern 3, end arpeggiatorPattern");
    }

    processor.removeListener (&host);
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

TEST (PluginEditor, APresetSettingThePatternBoxMakesNoGesture)
{
    PresetFolderWithB6 presets;
    testrig::writeBytes (PluginFolders::presetFolder().getChildFile ("preset2.xml"),
                         testrig::defaultPresetText().replace ("arpeggiatorPattern=\"1\"", "arpeggiatorPattern=\"2\""));
    SynthPluginProcessor processor;
    processor.prepareToPlay (rate, 64);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    juce::Component window;
    window.addAndMakeVisible (*editor);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    HostRecorder host;
    processor.addListener (&host);
    processor.setCurrentProgram (1);

    for (int tick = 0; tick < 5; ++tick)
    {
        processor.syncWithPanel();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
        processor.processBlock (buffer, midi);
    }

    EXPECT_TRUE (host.events.contains ("value arpeggiatorPattern 2")) << host.events.joinIntoString (", ");
    EXPECT_FALSE (host.events.contains ("begin arpeggiatorPattern")) << host.events.joinIntoString (", ");

    processor.removeListener (&host);
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

TEST (PluginHostTempo, StepsFallOnTheSongsGridOrThePresetsClock)
{
    // One key held; at 48 kHz and 120 BPM an eighth is 12000 samples. The preset's own
    // tempo is 100 (a step of 14400, the first one step after the key's block).
    struct Case
    {
        const char* what;
        std::vector<SongSegment> song;
        bool follow;
        int keyAt;
        std::vector<int> steps;
        std::initializer_list<std::pair<const char*, const char*>> preset = {};
        bool toldOnChange = false;
    };

    const std::vector<Case> cases {
        { "transport from the song's start", { { 0, true, 0.0, 120.0 } }, true, 0, { 0, 12000, 24000, 36000, 48000 } },
        { "transport from the middle of a beat, at 90", { { 0, true, 4.25, 90.0 } }, true, 0, { 8000, 24000, 40000, 56000 } },
        { "a key after the downbeat waits for the next step", { { 0, true, 0.0, 120.0 } }, true, 5000, { 12000, 24000, 36000, 48000 } },
        { "a count-in before the song's start", { { 0, true, -1.1, 120.0 } }, true, 0, { 2400, 14400, 26400, 38400, 50400 } },
        { "a jump back (a loop) starts the steps from the new place",
          { { 0, true, 0.0, 120.0 }, { 28672, true, 0.25, 120.0 } }, true, 0, { 0, 12000, 24000, 34672, 46672, 58672 } },
        { "a loop told only as it happens (as LV2 hosts tell the position)",
          { { 0, true, 0.0, 120.0 }, { 28672, true, 0.25, 120.0 } }, true, 0, { 0, 12000, 24000, 34672, 46672, 58672 }, {}, true },
        { "a host rounding its position to 1920ths of a quarter (Ardour's VST3)", { { 0, true, 4.25, 90.0, 1920 } }, true, 0,
          { 8000, 24000, 40000, 56000 } },
        { "a key struck on a step, the position rounded: it sounds on that step", { { 0, true, 0.0, 90.0, 1920 } }, true, 32000,
          { 32000, 48000 } },
        { "a tempo change moves the steps, no restart",
          { { 0, true, 0.0, 120.0 }, { 24576, true, 24576 / 24000.0, 60.0 } }, true, 0, { 0, 12000, 24000, 47424 } },
        { "the transport stops: the steps run on at its tempo",
          { { 0, true, 0.0, 120.0 }, { 28672, false, 28672 / 24000.0, 120.0 } }, true, 0, { 0, 12000, 24000, 36000, 48000 } },
        { "transport standing: the first key starts the steps", { { 0, false, 7.3, 150.0 } }, true, 1000,
          { 1000, 10600, 20200, 29800, 39400, 49000, 58600 } },
        { "the transport starts: steps from the song position",
          { { 0, false, 0.0, 120.0 }, { 20480, true, 0.0, 120.0 } }, true, 0, { 0, 12000, 20480, 32480, 44480, 56480 } },
        { "sixteenths with full swing", { { 0, true, 0.0, 120.0 } }, true, 0,
          { 0, 8250, 12000, 20250, 24000, 32250, 36000, 44250, 48000, 56250 },
          { { "arpeggiatorResolution=\"8\"", "arpeggiatorResolution=\"16\"" }, { "arpeggiatorSwing=\"0\"", "arpeggiatorSwing=\"100\"" },
            { "arpeggiatorGate=\"0.5\"", "arpeggiatorGate=\"0.3\"" } } },
        { "the third step switched off", { { 0, true, 0.0, 120.0 } }, true, 0, { 0, 12000, 36000, 48000 },
          { { "beatActive3=\"1\"", "beatActive3=\"0\"" } } },
        { "no play head: the preset's tempo", {}, true, 0, { 14400, 28800, 43200, 57600 } },
        { "a play head without a tempo", { { 0, true, 0.0, 0.0 } }, true, 0, { 14400, 28800, 43200, 57600 } },
        { "Follow host tempo off", { { 0, true, 0.0, 120.0 } }, false, 0, { 14400, 28800, 43200, 57600 } },
    };

    constexpr int length = 60000;

    for (const auto& c : cases)
    {
        for (int blockSize : { 256, 4096 })
        {
            SCOPED_TRACE (juce::String (c.what) + ", blocks of " + juce::String (blockSize));
            SynthPluginProcessor processor;
            setState (processor, arpeggioPresetText (c.preset));
            processor.getEngine().hostTempo.setFollowed (c.follow);

            const auto out = playWithTransport (processor, c.song, blockSize, length,
                                                [&] (int start, int n) { return notesAt ({ 60 }, c.keyAt, start, n); },
                                                c.toldOnChange);
            EXPECT_EQ (noteStarts (out), c.steps);
        }
    }
}

TEST (PluginHostTempo, RealTimePlaybackAndAnExportAgree)
{
    // Real time: the plug-in runs with the transport standing while the player holds a
    // chord, which arpeggiates on a clock of its own; then the song plays from its
    // start, in blocks of 256, the chord still held. The export: a fresh plug-in, the
    // chord struck at the song's start, blocks of 4096. From the song's start both play
    // the chord's notes from its first, on the same samples, sample for sample.
    const auto preset = arpeggioPresetText();
    constexpr int leadIn = 20480, songLength = 96000, releaseAt = 80000;
    const std::initializer_list<int> chord { 48, 55, 64 };

    SynthPluginProcessor live;
    setState (live, preset);
    const auto played = playWithTransport (live, { { 0, false, 0.0, 120.0 }, { leadIn, true, 0.0, 120.0 } }, 256, leadIn + songLength,
                                           [&] (int start, int n)
                                           {
                                               auto midi = notesAt (chord, 300, start, n);
                                               midi.addEvents (notesAt (chord, leadIn + releaseAt, start, n, false), 0, -1, 0);
                                               return midi;
                                           });

    SynthPluginProcessor exporting;
    setState (exporting, preset);
    const auto exported = playWithTransport (exporting, { { 0, true, 0.0, 120.0 } }, 4096, songLength,
                                             [&] (int start, int n)
                                             {
                                                 auto midi = notesAt (chord, 0, start, n);
                                                 midi.addEvents (notesAt (chord, releaseAt, start, n, false), 0, -1, 0);
                                                 return midi;
                                             });

    const std::vector<float> song (played.begin() + leadIn, played.end());
    EXPECT_EQ (firstDifference (song, exported), std::string::npos);
    EXPECT_EQ (noteStarts (exported), (std::vector<int> { 0, 12000, 24000, 36000, 48000, 60000, 72000 }));
    EXPECT_EQ (noteStarts ({ played.begin(), played.begin() + leadIn }), (std::vector<int> { 300, 12300 }));
}

TEST (PluginHostTempo, TheSettingIsKeptInTheStateBesideThePreset)
{
    SynthPluginProcessor fresh;
    const auto defaultState = stateOf (fresh);
    EXPECT_TRUE (fresh.getEngine().hostTempo.isFollowed());
    EXPECT_FALSE (defaultState.toString().contains ("PLUGIN")) << "a default state stays a plain preset document";

    // The panel's switch is no host parameter: the host hears that its session changed.
    struct HostListener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            sessionChanges += details.nonParameterStateChanged ? 1 : 0;
        }
        int sessionChanges = 0;
    } host;

    SynthPluginProcessor first;
    setState (first, testrig::busyPresetText());
    first.addListener (&host);
    first.getEngine().hostTempo.setFollowed (false);
    first.syncWithPanel();
    first.syncWithPanel();
    EXPECT_EQ (host.sessionChanges, 1);
    first.removeListener (&host);
    const auto saved = stateOf (first);
    EXPECT_TRUE (saved.toString().contains ("followHostTempo=\"0\"")) << saved.toString();

    // Read back by the plug-in, and by the preset reader as a preset file.
    SynthPluginProcessor second;
    second.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FALSE (second.getEngine().hostTempo.isFollowed());
    EXPECT_EQ (stateOf (second), saved);
    juce::ValueTree asPreset;
    ASSERT_TRUE (PresetReader::read (saved.getData(), saved.getSize(), asPreset).wasOk());
    EXPECT_TRUE (PresetReader::readValues (asPreset).isWhole());
    EXPECT_EQ (asPreset.getChildWithName ("INTS")["arpeggiatorBPM"].toString(), "180");

    // A state from before the setting, or with an unreadable one, follows the host.
    for (const auto& text : { testrig::busyPresetText(),
                              testrig::busyPresetText().replace ("</KAV_PRESET>", "<PLUGIN followHostTempo=\"maybe\"/></KAV_PRESET>") })
    {
        second.getEngine().hostTempo.setFollowed (false);
        setState (second, text);
        EXPECT_TRUE (second.getEngine().hostTempo.isFollowed());
    }
}

//==============================================================================
TEST (PluginAudioThread, ProcessingAllocatesNothingAndTakesNoLockOfOurs)
{
    SynthPluginProcessor processor;
    setState (processor, repeatablePresetText());
    processor.prepareToPlay (rate, 4096);
    auto& engine = processor.getEngine();

    for (auto& synth : engine.synthesisers)
        AudioThreadAudit::allowLocksIn (static_cast<juce::Synthesiser*> (&synth), sizeof (juce::Synthesiser));

    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    auto& cutoff = hostParameter (processor, "filterCutoff");
    auto& detune = hostParameter (processor, "detuneAmount2");
    auto& waveshape = hostParameter (processor, "oscWaveshape1");

    // The arpeggiator on the host's running transport, stopped now and then.
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);
    std::vector<SongSegment> song { { 0, true, 0.0, 133.0 } };
    int songSample = 0;

    // Warm up: the first notes and the preset.
    for (int note : { 40, 52, 59, 64 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    processor.processBlock (buffer, midi);

    AudioThreadAudit::resetCounts();
    for (int i = 0; i < 400; ++i)
    {
        const int n = std::array<int, 6> { 1, 17, 4096, 256, 3, 1024 }[(size_t) i % 6];
        buffer.setSize (2, n, false, false, true);
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + i % 12, (juce::uint8) 90), n / 2);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60 + (i + 6) % 12), n - 1);
        cutoff.setValueNotifyingHost ((float) (i % 10) / 10.0f);
        detune.setValueNotifyingHost ((float) (i % 7) / 7.0f);
        if (i % 3 == 0)   // voices swapped in the block, quicker than they fade out
            waveshape.setValueNotifyingHost ((float) (i % 4) / 3.0f);
        song.front().playing = i % 50 < 40;
        playHead.position = songAt (song, songSample);
        songSample += n;

        AudioThreadAudit::enter();
        processor.processBlock (buffer, midi);
        AudioThreadAudit::leave();
    }

    const auto counts = AudioThreadAudit::read();
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.releases, 0);
    if (AudioThreadAudit::locksAreCounted())
    {
        EXPECT_EQ (counts.otherLocks, 0) << "first at " << counts.firstOtherLock;
        EXPECT_GT (counts.frameworkLocks, 0);
    }
    AudioThreadAudit::forgetAllowedLocks();
    processor.setPlayHead (nullptr);
}
