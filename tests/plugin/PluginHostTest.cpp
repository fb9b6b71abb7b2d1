// SPDX-License-Identifier: GPL-3.0-or-later
// The built LV2 and VST3 bundles loaded by JUCE's own plug-in hosting, as a DAW loads
// them: output against kav_render's for the same MIDI file, preset, rate and block
// size; the saved state round trip; every parameter automated once through the host;
// blocks of changing sizes; the editor opened and closed while audio renders.
//
// Environment (set by CTest): KAV_PLUGIN_LV2_DIR (the folder holding the .lv2 bundle),
// KAV_PLUGIN_VST3 (the .vst3 bundle), KAV_RENDER, KAV_GOLDEN (tools/golden).

#include "MidiTimeline.h"
#include "engine/ParameterTable.h"
#include "headless/OfflineRenderer.h"
#include "presets/PresetReader.h"
#include "support/PresetText.h"
#include "support/ScopedDataHome.h"
#include "support/TemporaryFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <utility>

namespace
{
    constexpr const char* lv2Uri = "http://kav-radudireri.example/plugins/KAV_Radudireri";

    juce::String environment (const char* name)
    {
        const char* value = std::getenv (name);
        return value != nullptr ? juce::String (value) : juce::String();
    }

    juce::File golden (const juce::String& name) { return juce::File (environment ("KAV_GOLDEN")).getChildFile (name); }

    struct Format
    {
        const char* name;
        std::function<std::unique_ptr<juce::AudioPluginFormat>()> make;
        std::function<juce::String (juce::AudioPluginFormat&)> identifier;
    };

    const Format formats[] {
        { "VST3",
          [] { return std::make_unique<juce::VST3PluginFormat>(); },
          [] (juce::AudioPluginFormat&) { return environment ("KAV_PLUGIN_VST3"); } },
        { "LV2",
          [] { return std::make_unique<juce::LV2PluginFormat>(); },
          [] (juce::AudioPluginFormat& format)
          {
              format.searchPathsForPlugins (juce::FileSearchPath (environment ("KAV_PLUGIN_LV2_DIR")), true, false);
              return juce::String (lv2Uri);
          } },
    };

    class PluginHostTest : public ::testing::TestWithParam<Format>
    {
    protected:
        void SetUp() override
        {
            format = GetParam().make();
            juce::OwnedArray<juce::PluginDescription> found;
            format->findAllTypesForFile (found, GetParam().identifier (*format));
            ASSERT_EQ (found.size(), 1) << "no plug-in found by " << GetParam().name;
            description = *found[0];
        }

        std::unique_ptr<juce::AudioPluginInstance> load (double rate, int blockSize)
        {
            juce::String error;
            auto instance = format->createInstanceFromDescription (description, rate, blockSize, error);
            EXPECT_NE (instance, nullptr) << error;
            if (instance != nullptr)
            {
                instance->enableAllBuses();
                instance->setRateAndBufferSizeDetails (rate, blockSize);
            }
            return instance;
        }

        /** Gives the plug-in a preset file as its state, the way a host's saved session
            holds it: inside the host's own state format, which the test takes from the
            plug-in and in which it replaces the plug-in's chunk. */
        void setState (juce::AudioPluginInstance& plugin, const juce::File& presetFile) const
        {
            juce::MemoryBlock preset;
            ASSERT_TRUE (presetFile.loadFileAsData (preset));
            setPluginState (plugin, preset.toBase64Encoding());
        }

        bool isVst3() const { return juce::String (GetParam().name) == "VST3"; }

        /** Hands the plug-in a state the way a host's saved session holds it: inside the
            host's own state format, which the test takes from the plug-in and in which it
            replaces the plug-in's part: for VST3 the component's stream (`pluginPart` is
            its bytes in the framework's base64), for LV2 the text of the state string. */
        void setPluginState (juce::AudioPluginInstance& plugin, const juce::String& pluginPart) const
        {
            juce::MemoryBlock hostState;
            plugin.getStateInformation (hostState);

            if (isVst3())
            {
                // The component's state, in base64, inside the host's XML.
                auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
                ASSERT_NE (xml, nullptr);
                auto* component = xml->getChildByName ("IComponent");
                ASSERT_NE (component, nullptr);
                component->deleteAllTextElements();
                component->addTextElement (pluginPart);
                hostState.reset();
                juce::AudioProcessor::copyXmlToBinary (*xml, hostState);
            }
            else
            {
                // The plug-in's state string, in the Turtle of an LV2 state.
                const auto text = hostState.toString();
                const auto start = text.indexOf (":StateString> \"");
                ASSERT_GE (start, 0) << text;
                const auto valueStart = text.indexOfChar (start, '"') + 1;
                const auto valueEnd = text.indexOfChar (valueStart, '"');
                const auto replaced = text.replaceSection (valueStart, valueEnd - valueStart, pluginPart);
                hostState.reset();
                hostState.append (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
            }

            plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
        }

        /** Renders `totalSamples` in blocks of the sizes given in turn, MIDI from the file. */
        static juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::File& midiFile,
                                                double rate, std::vector<int> blockSizes, juce::int64 totalSamples)
        {
            // The timeline only uses its block size to spread a crowded block over the
            // next ones; no file here comes near that, so any of the sizes serves.
            const int largest = *std::max_element (blockSizes.begin(), blockSizes.end());
            MidiTimeline timeline;
            EXPECT_TRUE (timeline.load (midiFile, rate, largest).wasOk());
            plugin.prepareToPlay (rate, largest);

            juce::AudioBuffer<float> output (2, (int) totalSamples);
            juce::AudioBuffer<float> block (juce::jmax (2, plugin.getTotalNumOutputChannels()), largest);
            juce::MidiBuffer midi;

            for (juce::int64 start = 0, i = 0; start < totalSamples; ++i)
            {
                const int n = (int) std::min<juce::int64> (blockSizes[(size_t) i % blockSizes.size()], totalSamples - start);
                timeline.fillBlock (start, n, midi);
                block.setSize (block.getNumChannels(), n, false, false, true);
                block.clear();
                plugin.processBlock (block, midi);
                for (int channel = 0; channel < 2; ++channel)
                    output.copyFrom (channel, (int) start, block, channel, 0, n);
                start += n;
            }

            plugin.releaseResources();
            return output;
        }

        static juce::AudioBuffer<float> kavRender (const juce::File& midiFile, const juce::File& presetFile,
                                                   double rate, int blockSize)
        {
            const auto wav = juce::File::createTempFile (".wav");
            juce::ChildProcess process;
            juce::StringArray command { environment ("KAV_RENDER"), "--midi", midiFile.getFullPathName(),
                                        "--out", wav.getFullPathName(), "--rate", juce::String ((int) rate),
                                        "--block", juce::String (blockSize), "--tail", "1" };
            if (presetFile != juce::File())
                command.addArray ({ "--preset", presetFile.getFullPathName() });

            EXPECT_TRUE (process.start (command));
            const auto messages = process.readAllProcessOutput();
            EXPECT_EQ (process.getExitCode(), 0u) << messages;

            juce::WavAudioFormat wavFormat;
            std::unique_ptr<juce::AudioFormatReader> reader (wavFormat.createReaderFor (new juce::FileInputStream (wav), true));
            juce::AudioBuffer<float> samples (2, reader != nullptr ? (int) reader->lengthInSamples : 0);
            if (reader != nullptr)
                reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
            reader.reset();
            wav.deleteFile();
            return samples;
        }

        static int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
        {
            if (a.getNumSamples() != b.getNumSamples())
                return 0;

            for (int i = 0; i < a.getNumSamples(); ++i)
                for (int channel = 0; channel < 2; ++channel)
                    if (a.getSample (channel, i) != b.getSample (channel, i))
                        return i;

            return -1;
        }

        std::unique_ptr<juce::AudioPluginFormat> format;
        juce::PluginDescription description;
    };
}

TEST_P (PluginHostTest, DescribesAStereoInstrumentWithMidiIn)
{
    EXPECT_EQ (description.name, "KAV_Radudireri");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_EQ (description.numInputChannels, 0);

    auto plugin = load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    EXPECT_TRUE (plugin->acceptsMidi());

    // Each stored parameter by its preset name (a format adds its own: bypass, MIDI
    // controllers as parameters in VST3).
    juce::StringArray names;
    for (auto* parameter : plugin->getParameters())
        names.add (parameter->getName (100));
    for (const auto* name : { "masterLevel", "oscLevel3", "fRelease", "arpeggiatorGate", "octaveShift2",
                              "oscWaveshape1", "filterType", "filterCutoff", "arpeggiatorVelocity",
                              "oscEnabled3", "beatActive1", "arpeggiatorVelocityState" })
        EXPECT_TRUE (names.contains (name)) << name;
}

TEST_P (PluginHostTest, PlaysWhatKavRenderPlaysSampleForSample)
{
    // A preset given to kav_render and the same preset restored as the session's state
    // are both in force from the first sample: a level of 0.8 plays no glide in either.
    testrig::TemporaryFolder temp;
    const auto atLevel = temp.file ("level.xml");
    testrig::writeBytes (atLevel, testrig::defaultPresetTextWith ({ { "masterLevel", "0.8" } }));

    struct Case { const char* midi; juce::File preset; double rate; int block; };

    for (const auto& c : { Case { "chords.mid", {}, 44100.0, 512 },
                           Case { "chords.mid", golden ("swept-bandpass.xml"), 48000.0, 64 },
                           Case { "chords.mid", atLevel, 44100.0, 512 },
                           Case { "arpeggio.mid", golden ("arpeggio-up.xml"), 48000.0, 100 } })
    {
        SCOPED_TRACE (juce::String (c.midi) + " " + (c.preset != juce::File() ? c.preset.getFileName() : "no preset"));
        const auto expected = kavRender (golden (c.midi), c.preset, c.rate, c.block);
        ASSERT_GT (expected.getNumSamples(), 0);

        auto plugin = load (c.rate, c.block);
        ASSERT_NE (plugin, nullptr);
        if (c.preset != juce::File())
            setState (*plugin, c.preset);

        const auto played = render (*plugin, golden (c.midi), c.rate, { c.block }, expected.getNumSamples());
        EXPECT_EQ (firstDifference (played, expected), -1);
        EXPECT_GT (played.getMagnitude (0, played.getNumSamples()), 0.01f);
    }
}

TEST_P (PluginHostTest, ChangingBlockSizesPlayAsTheEngineWithTheSameBlocks)
{
    // Blocks of one sample and blocks that change from call to call, the arpeggiator
    // running across them: the host's blocks reach the engine as they are.
    const std::vector<int> blocks { 1, 13, 512, 7, 1024, 64, 1, 333 };
    const double rate = 48000.0;
    const juce::int64 total = 3 * 48000;

    auto plugin = load (rate, 1024);
    ASSERT_NE (plugin, nullptr);
    setState (*plugin, golden ("arpeggio-up.xml"));
    const auto played = render (*plugin, golden ("arpeggio.mid"), rate, blocks, total);

    // The same blocks on the headless host, the preset applied as kav_render applies it.
    OfflineRenderer engine (rate, 1024);
    juce::ValueTree preset;
    ASSERT_TRUE (PresetReader::read (golden ("arpeggio-up.xml"), preset).wasOk());
    PresetReader::apply (engine.getEngine(), PresetReader::readValues (preset).values, PresetReader::Onset::immediate);
    MidiTimeline timeline;
    ASSERT_TRUE (timeline.load (golden ("arpeggio.mid"), rate, *std::max_element (blocks.begin(), blocks.end())).wasOk());
    juce::AudioBuffer<float> expected (2, (int) total);
    juce::MidiBuffer midi;

    for (juce::int64 start = 0, i = 0; start < total; ++i)
    {
        const int n = (int) std::min<juce::int64> (blocks[(size_t) i % blocks.size()], total - start);
        timeline.fillBlock (start, n, midi);
        const auto& out = engine.renderBlock (n, midi);
        for (int channel = 0; channel < 2; ++channel)
            expected.copyFrom (channel, (int) start, out, channel, 0, n);
        start += n;
    }

    EXPECT_EQ (firstDifference (played, expected), -1);
    EXPECT_GT (played.getMagnitude (0, played.getNumSamples()), 0.01f);
}

TEST_P (PluginHostTest, TheArpeggiatorStepsOnTheHostsTempoAndSong)
{
    // The host's transport through the format's own channel (VST3's process context,
    // LV2's time:Position): playing from the song's start at 100 BPM, a held key sounds
    // on every eighth of the song (14400 samples at 48 kHz), not at the preset's 140.
    struct PlayingSong : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (100.0);
            info.setTimeSignature (TimeSignature { 4, 4 });
            info.setIsPlaying (true);
            info.setTimeInSamples (sample);
            info.setPpqPosition (sample * 100.0 / 60.0 / 48000.0);
            info.setPpqPositionOfLastBarStart (0.0);
            return info;
        }
        juce::int64 sample = 0;
    } song;

    const auto presetFile = juce::File::createTempFile (".xml");
    presetFile.replaceWithText (golden ("arpeggio-up.xml").loadFileAsString()
                                    .replace ("arpeggiatorResolution=\"12\"", "arpeggiatorResolution=\"8\"")
                                    .replace ("arpeggiatorSwing=\"30\"", "arpeggiatorSwing=\"0\"")
                                    .replace ("beatActive3=\"0\"", "beatActive3=\"1\"")
                                    .replace ("beatActive6=\"0\"", "beatActive6=\"1\"")
                                    .replace ("oscEnabled2=\"1\"", "oscEnabled2=\"0\"")
                                    .replace ("oscEnabled3=\"1\"", "oscEnabled3=\"0\""));

    constexpr int blockSize = 256, length = 60000;
    auto plugin = load (48000.0, blockSize);
    ASSERT_NE (plugin, nullptr);
    setState (*plugin, presetFile);
    presetFile.deleteFile();
    plugin->setPlayHead (&song);
    plugin->prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> block (juce::jmax (2, plugin->getTotalNumOutputChannels()), blockSize);
    std::vector<int> starts;
    int silent = 100;

    for (int start = 0; start < length; start += blockSize)
    {
        juce::MidiBuffer midi;
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        song.sample = start;
        block.clear();
        plugin->processBlock (block, midi);

        for (int i = 0; i < blockSize; ++i)
        {
            if (block.getSample (0, i) == 0.0f)
                ++silent;
            else if (std::exchange (silent, 0) >= 100)
                starts.push_back (start + i);
        }
    }

    plugin->setPlayHead (nullptr);
    plugin->releaseResources();
    EXPECT_EQ (starts, (std::vector<int> { 0, 14400, 28800, 43200, 57600 }));
}

TEST_P (PluginHostTest, SavedStateComesBackWithTheSameParametersAndSound)
{
    auto first = load (48000.0, 128);
    ASSERT_NE (first, nullptr);
    setState (*first, golden ("swept-lowpass.xml"));
    juce::MemoryBlock saved;
    first->getStateInformation (saved);

    auto second = load (48000.0, 128);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock savedAgain;
    second->getStateInformation (savedAgain);
    EXPECT_EQ (savedAgain, saved);

    const auto a = render (*first, golden ("chords.mid"), 48000.0, { 128 }, 48000 * 2);
    const auto b = render (*second, golden ("chords.mid"), 48000.0, { 128 }, 48000 * 2);
    EXPECT_EQ (firstDifference (a, b), -1);

    // After rendering, the host's parameters show the restored sound.
    for (int i = 0; i < first->getParameters().size(); ++i)
        EXPECT_EQ (first->getParameters()[i]->getValue(), second->getParameters()[i]->getValue())
            << first->getParameters()[i]->getName (100);
}

TEST_P (PluginHostTest, EveryParameterAutomatedOnceMovesTheOutput)
{
    // A sound in which every parameter is heard: the arpeggiator stepping fast over a
    // chord that is let go part of the way through, envelopes short enough to reach
    // their sustain within a step, a swept filter below its top.
    const auto base = golden ("arpeggio-up.xml").loadFileAsString()
                          .replace ("aAttack=\"0.10000000149011611938\" aDecay=\"0.10000000149011611938\" aSustain=\"1\"",
                                    "aAttack=\"0.01\" aDecay=\"0.02\" aSustain=\"0.5\"")
                          .replace ("fAttack=\"0.30000001192092895508\" fDecay=\"0.30000001192092895508\" fSustain=\"1\"",
                                    "fAttack=\"0.01\" fDecay=\"0.02\" fSustain=\"0.5\"")
                          .replace ("arpeggiatorBPM=\"140\"", "arpeggiatorBPM=\"240\"")
                          .replace ("filterCutoff=\"20000\"", "filterCutoff=\"4000\"")
                          .replace ("filterDepth=\"0.3\"", "filterDepth=\"-0.5\"");
    ASSERT_TRUE (base.contains ("aSustain=\"0.5\"") && base.contains ("fSustain=\"0.5\"") && base.contains ("\"240\""));
    const auto baseFile = juce::File::createTempFile (".xml");
    baseFile.replaceWithText (base);
    const double rate = 48000.0;
    const int block = 256;
    const int numBlocks = 300;
    const int releaseBlock = 190;

    auto playWith = [&] (const juce::String& parameterName, float normalised)
    {
        auto plugin = load (rate, block);
        setState (*plugin, baseFile);
        plugin->prepareToPlay (rate, block);
        juce::AudioBuffer<float> output (2, block * numBlocks), buffer (2, block);
        juce::MidiBuffer midi;

        for (int b = 0; b < numBlocks; ++b)
        {
            // One block in, the host moves the parameter, as automation does.
            if (b == 1)
                for (auto* p : plugin->getParameters())
                    if (p->getName (100) == parameterName)
                    {
                        p->beginChangeGesture();
                        p->setValueNotifyingHost (normalised);
                        p->endChangeGesture();
                    }
            if (b == 3)   // a waveshape's voices are installed on the message thread
                juce::Thread::sleep (150);

            midi.clear();
            for (int note : { 60, 64, 67 })
            {
                if (b == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
                if (b == releaseBlock)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
            }
            buffer.clear();
            plugin->processBlock (buffer, midi);
            for (int channel = 0; channel < 2; ++channel)
                output.copyFrom (channel, b * block, buffer, channel, 0, block);
        }
        return output;
    };

    const auto reference = playWith ({}, 0.0f);
    ASSERT_GT (reference.getMagnitude (0, reference.getNumSamples()), 0.01f);
    auto probe = load (rate, block);
    ASSERT_NE (probe, nullptr);

    // Each stored parameter moved to the far side of its range from the base sound's
    // value (the test's own reading of the preset, not the host's).
    juce::ValueTree preset;
    ASSERT_TRUE (PresetReader::read (baseFile, preset).wasOk());
    std::map<juce::String, float> farSide;
    for (int i = 0; i < ParameterIds::numStoredFloat; ++i)
    {
        const auto& row = floatParameterTable[i];
        const float v = (float) preset.getChildWithName ("FLOATS")[row.name];
        farSide[row.name] = (v - row.minValue) / (row.maxValue - row.minValue) < 0.5f ? 1.0f : 0.0f;
    }
    for (int i = 0; i < ParameterIds::numStoredInt; ++i)
    {
        const auto& row = intParameterTable[i];
        const float v = (float) (int) preset.getChildWithName ("INTS")[row.name];
        farSide[row.name] = (v - (float) row.minValue) / (float) (row.maxValue - row.minValue) < 0.5f ? 1.0f : 0.0f;
    }
    for (int i = 0; i < ParameterIds::numStoredBool; ++i)
        farSide[boolParameterTable[i].name] = (int) preset.getChildWithName ("BOOLS")[boolParameterTable[i].name] != 0 ? 0.0f : 1.0f;
    ASSERT_EQ (farSide.size(), 45u);

    juce::StringArray stored;
    for (const auto& entry : farSide)
        stored.add (entry.first);

    for (auto* p : probe->getParameters())
    {
        const auto name = p->getName (100);
        if (! stored.contains (name))
            continue;

        stored.removeString (name);
        EXPECT_NE (firstDifference (playWith (name, farSide[name]), reference), -1) << name.toStdString() << " moved nothing";
    }

    EXPECT_TRUE (stored.isEmpty()) << "not host parameters: " << stored.joinIntoString (", ");
    baseFile.deleteFile();
}

TEST_P (PluginHostTest, EditorOpensAndClosesWhileAudioRuns)
{
    auto plugin = load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    setState (*plugin, golden ("arpeggio-up.xml"));
    plugin->prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::atomic<bool> badSample { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        int n = 0;
        while (running)
        {
            midi.clear();
            if (n % 100 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60 + (n / 100) % 12, (juce::uint8) 100), 0);
            buffer.clear();
            plugin->processBlock (buffer, midi);
            for (int i = 0; i < 256; ++i)
                if (! std::isfinite (buffer.getSample (0, i)))
                    badSample = true;
            ++blocks;
            ++n;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    for (int round = 0; round < 3; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1200);
        EXPECT_EQ (editor->getHeight(), 700);
        juce::DocumentWindow window ("host", juce::Colours::white, 0, true);
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
        window.setVisible (false);
        window.clearContentComponent();
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    running = false;
    audio.join();
    plugin->releaseResources();
    EXPECT_FALSE (badSample);
    EXPECT_GT (blocks.load(), 10);
}

TEST_P (PluginHostTest, ThePanelsPresetsAreMadeInTheUsersDataFolderFromTheBundlesTemplate)
{
    // A user's first session: no preset folder yet. The bundle carries the template.
    testrig::TemporaryFolder dataHome;
    const auto bundleTemplate = (isVst3() ? juce::File (environment ("KAV_PLUGIN_VST3")).getChildFile ("Contents")
                                          : juce::File (environment ("KAV_PLUGIN_LV2_DIR")).getChildFile ("KAV_Radudireri.lv2"))
                                    .getChildFile ("Resources/zeroPreset.xml");
    ASSERT_TRUE (bundleTemplate.existsAsFile()) << bundleTemplate.getFullPathName();

    {
        testrig::ScopedDataHome usesDataHome (dataHome.folder);
        auto plugin = load (48000.0, 256);
        ASSERT_NE (plugin, nullptr);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        editor.reset();
    }

    const auto presets = dataHome.folder.getChildFile ("KAV_Radudireri/presets");
    const auto madeTemplate = presets.getChildFile ("zeroPreset.xml");
    ASSERT_TRUE (madeTemplate.existsAsFile()) << presets.getFullPathName();
    EXPECT_EQ (madeTemplate.loadFileAsString(), bundleTemplate.loadFileAsString());

    for (int i = 1; i <= 16; ++i)
        EXPECT_TRUE (presets.getChildFile ("preset" + juce::String (i) + ".xml").existsAsFile()) << i;
}

namespace
{
    /** The bytes the framework's VST3 client adds after the plug-in's own state: a zero
        length field, its private data (`privateData`), their length, its mark. */
    juce::MemoryBlock withVst3Trailer (const juce::MemoryBlock& state, const juce::MemoryBlock& privateData, juce::uint64 claimedLength)
    {
        juce::MemoryOutputStream out;
        out.write (state.getData(), state.getSize());
        out.writeInt64 (0);
        out.write (privateData.getData(), privateData.getSize());
        out.writeInt64 ((juce::int64) claimedLength);
        out << "JUCEPrivateData";
        return out.getMemoryBlock();
    }

    juce::MemoryBlock bytesOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }
}

TEST_P (PluginHostTest, AHostileStateGivesTheDefaultSound)
{
    // Whatever a session hands the plug-in, it must play the default sound after it (the
    // plug-in had another preset before), and never abort or hang the host.
    juce::MemoryBlock preset;
    ASSERT_TRUE (golden ("arpeggio-up.xml").loadFileAsData (preset));
    const auto half = juce::MemoryBlock (preset.getData(), preset.getSize() / 2);

    struct Case { const char* what; juce::String pluginPart; };
    std::vector<Case> cases;

    if (isVst3())
    {
        const auto base64 = [] (const juce::MemoryBlock& bytes) { return bytes.toBase64Encoding(); };
        // The framework's binary trees: a name, its properties and children counted in
        // its compressed integers (a byte count, then the bytes).
        const juce::MemoryBlock hugeTree ("T\0\x00\x04\xff\xff\xff\x7f", 8);
        juce::MemoryBlock deepTree;   // a private part of 20 000 nested trees
        for (int i = 0; i < 20000; ++i)
            deepTree.append ("T\0\x00\x01\x01", 5);

        cases = {
            { "no bytes",                           base64 ({}) },
            { "half a preset",                      base64 (half) },
            { "the trailer's length past the start", base64 (withVst3Trailer (preset, {}, 1u << 20)) },
            { "the trailer's length 2^64 - 1",       base64 (withVst3Trailer (preset, {}, ~(juce::uint64) 0)) },
            { "the trailer's length 2^63",           base64 (withVst3Trailer (preset, {}, (juce::uint64) 1 << 63)) },
            { "only the trailer's mark",             base64 (bytesOf ("JUCEPrivateData")) },
            { "private data of 2^31 - 1 children",   base64 (withVst3Trailer (half, hugeTree, hugeTree.getSize())) },
            { "private data 20 000 trees deep",      base64 (withVst3Trailer (half, deepTree, deepTree.getSize())) },
            { "binary noise",                        base64 (bytesOf ("\x01\x02\xfe\xff<KAV_PRESET")) },
        };
    }
    else
    {
        cases = {
            { "a negative length",                  "-5." },
            { "a length past 2^32 that wraps to -5", "4294967291.ABCD" },
            { "a huge length",                      "99999999999999999999.ABCD" },
            { "a length past its characters",       "1000." + preset.toBase64Encoding().fromFirstOccurrenceOf (".", false, false).substring (0, 40) },
            { "no length",                          "." + preset.toBase64Encoding().fromFirstOccurrenceOf (".", false, false) },
            { "no dot",                             "12345" },
            { "characters outside the alphabet",    "3.A!B" },
            { "empty",                              "" },
            { "half a preset",                      half.toBase64Encoding() },
        };
    }

    auto fresh = load (48000.0, 256);
    ASSERT_NE (fresh, nullptr);
    const auto expected = render (*fresh, golden ("chords.mid"), 48000.0, { 256 }, 24000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto plugin = load (48000.0, 256);
        ASSERT_NE (plugin, nullptr);
        setState (*plugin, golden ("arpeggio-up.xml"));
        setPluginState (*plugin, c.pluginPart);
        const auto played = render (*plugin, golden ("chords.mid"), 48000.0, { 256 }, 24000);
        EXPECT_EQ (firstDifference (played, expected), -1);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginHostTest, ::testing::ValuesIn (formats),
                          [] (const ::testing::TestParamInfo<Format>& info) { return std::string (info.param.name); });
