// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the kav_render executable (its path comes in KAV_RENDER) on small MIDI files
// made here and checks the WAV files it writes, or the error it gives.

#include "SmfBytes.h"
#include "support/FrequencyMeasure.h"
#include "support/PresetText.h"
#include "support/TemporaryFolder.h"
#include "support/SignalChecks.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace SignalChecks;

namespace
{
    constexpr int ticksPerQuarter = 480;

    struct RunResult
    {
        int exitCode = -1;
        juce::String output;   // stdout and stderr together
    };

    /** Debug builds of the framework print their version at start-up; that line is
        not the tool's. */
    juce::String withoutFrameworkBanner (const juce::String& output)
    {
        return output.startsWith ("JUCE v") ? output.fromFirstOccurrenceOf ("\n", false, false) : output;
    }

    RunResult runRender (const juce::StringArray& arguments)
    {
        const char* renderPath = std::getenv ("KAV_RENDER");
        EXPECT_NE (renderPath, nullptr) << "KAV_RENDER must name the kav_render executable";

        juce::StringArray command { renderPath != nullptr ? renderPath : "kav_render" };
        command.addArray (arguments);

        juce::ChildProcess process;
        RunResult result;

        if (! process.start (command))
            return result;

        result.output = withoutFrameworkBanner (process.readAllProcessOutput());
        process.waitForProcessToFinish (60000);
        result.exitCode = (int) process.getExitCode();
        return result;
    }

    /** kav_render started with its output thrown away, so that the test can signal it. */
    pid_t startRender (const juce::StringArray& arguments)
    {
        const char* renderPath = std::getenv ("KAV_RENDER");
        EXPECT_NE (renderPath, nullptr) << "KAV_RENDER must name the kav_render executable";

        std::vector<std::string> words { renderPath != nullptr ? renderPath : "kav_render" };
        for (const auto& a : arguments)
            words.push_back (a.toStdString());

        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back (w.data());
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

        pid_t pid = -1;
        const int failed = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        EXPECT_EQ (failed, 0);
        return failed == 0 ? pid : -1;
    }

    /** The process's wait status once it ends within `seconds`; otherwise it is killed
        and nothing comes back. */
    std::optional<int> waitForExit (pid_t pid, double seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);

        for (;;)
        {
            int status = 0;

            if (waitpid (pid, &status, WNOHANG) == pid)
                return status;

            if (std::chrono::steady_clock::now() > deadline)
            {
                kill (pid, SIGKILL);
                waitpid (pid, &status, 0);
                return std::nullopt;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    /** The names of the hidden files in the folder: the render's temporary files. */
    juce::StringArray hiddenFilesIn (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
            if (entry.getFile().getFileName().startsWithChar ('.'))
                names.add (entry.getFile().getFileName());

        return names;
    }

    /** The high-water mark of a process's resident memory in kilobytes, as the kernel
        keeps it (VmHWM); 0 once the process has ended. */
    long residentHighWaterMark (pid_t pid)
    {
        const auto status = juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString();
        const auto line = status.fromFirstOccurrenceOf ("VmHWM:", false, false).upToFirstOccurrenceOf ("\n", false, false);
        return line.trim().getLargeIntValue();
    }

    /** The wait status and peak resident memory, in kilobytes, of one run of kav_render,
        read while it runs. (The memory its rusage reports starts from that of this
        process, which it is spawned from.) */
    std::pair<int, long> runMeasuringMemory (const juce::StringArray& arguments)
    {
        const auto pid = startRender (arguments);
        int status = -1;
        long peak = 0;

        while (pid > 0)
        {
            // The mark only rises, so the last reading before the end is the peak up to it.
            peak = std::max (peak, residentHighWaterMark (pid));

            if (waitpid (pid, &status, WNOHANG) == pid)
                break;

            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        return { status, peak };
    }

    bool hasHiddenFile (const juce::File& folder)
    {
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
            if (entry.getFile().getFileName().startsWithChar ('.'))
                return true;

        return false;
    }

    /** Every regular file in the folder with its bytes, to show that none was touched. */
    std::map<juce::String, juce::MemoryBlock> contentsOf (const juce::File& folder)
    {
        std::map<juce::String, juce::MemoryBlock> contents;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
        {
            struct stat info {};

            if (::lstat (entry.getFile().getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode))
                entry.getFile().loadFileAsData (contents[entry.getFile().getFileName()]);
        }

        return contents;
    }

    juce::MidiMessage at (juce::MidiMessage message, double ticks)
    {
        message.setTimeStamp (ticks);
        return message;
    }

    void writeMidiFile (const juce::File& file, const std::vector<juce::MidiMessageSequence>& tracks)
    {
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (ticksPerQuarter);

        for (const auto& track : tracks)
            midi.addTrack (track);

        file.deleteFile();
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (midi.writeTo (stream, 1));
    }

    /** Three tracks, to be merged: the tempo map (120 BPM, then 60 BPM from beat 2 on,
        so one beat lasts 0.5 s and then 1 s), A4 from 0.5 s to 1.0 s and A5 from
        2.0 s to 3.0 s; the second note only lands right if the tempo change is honoured. */
    void writeTwoNoteSong (const juce::File& file)
    {
        juce::MidiMessageSequence tempo, first, second;
        tempo.addEvent (at (juce::MidiMessage::tempoMetaEvent (500000), 0));
        tempo.addEvent (at (juce::MidiMessage::tempoMetaEvent (1000000), 2 * ticksPerQuarter));
        first.addEvent (at (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 1 * ticksPerQuarter));
        first.addEvent (at (juce::MidiMessage::noteOff (1, 69), 2 * ticksPerQuarter));
        second.addEvent (at (juce::MidiMessage::noteOn (1, 81, (juce::uint8) 100), 3 * ticksPerQuarter));
        second.addEvent (at (juce::MidiMessage::noteOff (1, 81), 4 * ticksPerQuarter));
        writeMidiFile (file, { tempo, first, second });
    }

    /** The default preset with some values changed (or, given a void value, removed). */
    void writePreset (const juce::File& file, const std::vector<std::pair<juce::String, juce::var>>& changes)
    {
        auto preset = juce::parseXML (testrig::defaultPresetText());
        ASSERT_NE (preset, nullptr);

        for (const auto& [name, value] : changes)
            for (auto* group : preset->getChildIterator())
                if (group->hasAttribute (name))
                    value.isVoid() ? group->removeAttribute (name) : group->setAttribute (name, value.toString());

        ASSERT_TRUE (preset->writeTo (file));
    }

    class RenderToolTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (folder.isDirectory());
            writeTwoNoteSong (songFile);
        }

        testrig::TemporaryFolder temp { "kav_render_test" };
        const juce::File& folder = temp.folder;
        const juce::File songFile = temp.file ("song.mid");
    };
}

//==============================================================================
TEST_F (RenderToolTest, WritesStereoFloatWavCoveringTheMergedTracksAndTail)
{
    const auto out = folder.getChildFile ("song.wav");

    // A block size that does not divide the length, so the last block is a short one.
    const auto run = runRender ({ "--midi", songFile.getFullPathName(), "--out", out.getFullPathName(),
                                  "--rate", "48000", "--block", "100", "--tail", "0.5" });

    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.startsWith ("rendered 3.50 s in ")) << run.output;
    EXPECT_TRUE (run.output.contains ("x real time), peak ")) << run.output;

    const auto wav = readWav (out);
    EXPECT_EQ (wav.sampleRate, 48000.0);
    EXPECT_EQ (wav.numChannels, 2);
    EXPECT_EQ (wav.bitsPerSample, 32);
    EXPECT_TRUE (wav.isFloat);
    // The last note-off sits at 3.0 s (sample 144000), then 0.5 s of tail.
    EXPECT_EQ (wav.samples.getNumSamples(), 144001 + 24000);
}

TEST_F (RenderToolTest, NotesSoundAtTheirSamplePositionsAndPitches)
{
    const auto out = folder.getChildFile ("song.wav");
    const auto run = runRender ({ "--midi", songFile.getFullPathName(), "--out", out.getFullPathName(),
                                  "--tail", "0.2" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto wav = readWav (out);
    const double rate = 44100.0;
    ASSERT_EQ (wav.samples.getNumSamples(), 132301 + 8820);

    struct Note { const char* name; int onset; int steadyFrom; int steadyTo; double hertz; };
    const Note notes[] = {
        // onset sample, a stretch after the 0.1 s attack while the key is held, pitch
        { "A4 at 0.5 s", 22050, 30000, 43000, 440.0 },
        { "A5 at 2.0 s", 88200, 96000, 130000, 880.0 },
    };

    int silentFrom = 0;

    for (const auto& note : notes)
    {
        SCOPED_TRACE (note.name);
        // Nothing sounds between the previous note's release and this note-on; a sine
        // starts at phase 0, so the first audible sample may be one after the onset.
        const int firstSound = firstSoundingSample (wav.samples, silentFrom);
        EXPECT_GE (firstSound, note.onset);
        EXPECT_LE (firstSound, note.onset + 1);
        EXPECT_NEAR (testrig::measureFrequency (wav.samples.getReadPointer (0), (size_t) note.steadyFrom, (size_t) note.steadyTo, rate),
                     note.hertz, 0.05);
        silentFrom = note.onset + (int) rate;   // well after the release of this note
    }
}

TEST_F (RenderToolTest, PresetIsInForceFromTheFirstNote)
{
    // Every strip an octave up: A4 must sound as A5 from its onset on.
    const auto presetFile = folder.getChildFile ("up.xml");
    writePreset (presetFile, { { "octaveShift1", 1 }, { "octaveShift2", 1 }, { "octaveShift3", 1 } });

    const auto out = folder.getChildFile ("up.wav");
    const auto run = runRender ({ "--midi", songFile.getFullPathName(), "--out", out.getFullPathName(),
                                  "--preset", presetFile.getFullPathName(), "--tail", "0" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto wav = readWav (out);
    EXPECT_NEAR (testrig::measureFrequency (wav.samples.getReadPointer (0), 30000, 43000, 44100.0), 880.0, 0.05);
}

TEST_F (RenderToolTest, APresetsLevelIsInForceFromTheFirstSample)
{
    // Given at the start, a preset does not glide in from the engine's defaults: at
    // master level 0.8 every sample is 0.8 times the default render's, the first too.
    const auto presetFile = folder.getChildFile ("level.xml");
    writePreset (presetFile, { { "masterLevel", "0.8" } });

    const auto defaultOut = folder.getChildFile ("default.wav");
    const auto levelOut = folder.getChildFile ("level.wav");
    ASSERT_EQ (runRender ({ "--midi", songFile.getFullPathName(), "--out", defaultOut.getFullPathName(), "--tail", "0" }).exitCode, 0);
    ASSERT_EQ (runRender ({ "--midi", songFile.getFullPathName(), "--out", levelOut.getFullPathName(), "--tail", "0",
                            "--preset", presetFile.getFullPathName() }).exitCode, 0);

    const auto full = readWav (defaultOut).samples;
    const auto level = readWav (levelOut).samples;
    ASSERT_EQ (level.getNumSamples(), full.getNumSamples());
    ASSERT_GT (full.getMagnitude (0, full.getNumSamples()), 0.1f);

    int differing = 0, first = -1;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < full.getNumSamples(); ++i)
            if (level.getSample (channel, i) != 0.8f * full.getSample (channel, i))
                first = first < 0 ? i : first, ++differing;

    EXPECT_EQ (differing, 0) << "first at sample " << first;
}

TEST_F (RenderToolTest, PresetValuesBeyondTheControlsAreHeldToThem)
{
    // Played as they stand, these would give samples near 1e29, or infinity.
    const auto presetFile = folder.getChildFile ("loud.xml");
    writePreset (presetFile, { { "masterLevel", "1e30" }, { "oscLevel1", "1e14" }, { "oscLevel2", "3e38" },
                               { "oscLevel3", "1e14" }, { "aSustain", "2" } });

    const auto out = folder.getChildFile ("loud.wav");
    const auto run = runRender ({ "--midi", songFile.getFullPathName(), "--out", out.getFullPathName(),
                                  "--preset", presetFile.getFullPathName(), "--tail", "0" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // At most the master knob's 3 times three full oscillator levels of one third.
    const auto wav = readWav (out);
    const auto range = wav.samples.findMinMax (0, 0, wav.samples.getNumSamples());
    EXPECT_GT (range.getEnd(), 1.0f) << "the levels are at their highest";
    EXPECT_LE (juce::jmax (range.getEnd(), -range.getStart()), 3.0f);
}

TEST_F (RenderToolTest, SameInputGivesIdenticalFiles)
{
    // The arpeggiator and the three band-limited waveshapes, with the filter swept.
    const auto presetFile = folder.getChildFile ("arpeggio.xml");
    writePreset (presetFile, { { "arpeggiatorState", 1 }, { "oscWaveshape1", 2 }, { "oscWaveshape2", 1 },
                               { "filterDepth", 0.5 }, { "filterCutoff", 900 } });

    struct Case { const char* name; juce::StringArray extraArguments; };
    const Case cases[] = {
        { "engine defaults", {} },
        { "arpeggio preset", { "--preset", presetFile.getFullPathName() } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryBlock renders[2];

        for (auto& data : renders)
        {
            const auto out = folder.getChildFile ("again.wav");
            juce::StringArray arguments { "--midi", songFile.getFullPathName(), "--out", out.getFullPathName(), "--block", "256" };
            arguments.addArray (c.extraArguments);
            ASSERT_EQ (runRender (arguments).exitCode, 0);
            ASSERT_TRUE (out.loadFileAsData (data));
            out.deleteFile();
        }

        EXPECT_GT (renders[0].getSize(), 44u);
        EXPECT_TRUE (renders[0] == renders[1]);
    }
}

TEST_F (RenderToolTest, HelpAndVersionAnswerWithStatusZeroAndRenderNothing)
{
    const auto out = folder.getChildFile ("not-written.wav");

    struct Case { juce::StringArray arguments; const char* startsWith; };
    const Case cases[] = {
        { { "--help" }, "usage: kav_render --midi" },
        { { "-h" }, "usage: kav_render --midi" },
        { { "--version" }, "kav_render (KAV_Radudireri) " JUCE_APPLICATION_VERSION_STRING "\n" },
        { { "--midi", songFile.getFullPathName(), "--out", out.getFullPathName(), "--version" }, "kav_render (KAV_Radudireri) " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" ").toStdString());
        const auto run = runRender (c.arguments);
        EXPECT_EQ (run.exitCode, 0);
        EXPECT_TRUE (run.output.startsWith (c.startsWith)) << run.output;
        EXPECT_FALSE (out.exists());
    }
}

//==============================================================================
TEST_F (RenderToolTest, BadInputGivesOneLineErrorAndNoFile)
{
    const auto textFile = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (textFile.replaceWithText ("these are not MIDI events\n"));

    // A header that promises a track the file does not hold.
    juce::MemoryBlock truncated;
    ASSERT_TRUE (songFile.loadFileAsData (truncated));
    const auto cutFile = folder.getChildFile ("cut.mid");
    ASSERT_TRUE (cutFile.replaceWithData (truncated.getData(), truncated.getSize() - 10));

    const auto noGroup = folder.getChildFile ("no-group.xml");
    ASSERT_TRUE (noGroup.replaceWithText ("<KAV_PRESET><INTS/><BOOLS/></KAV_PRESET>"));
    const auto noDecay = folder.getChildFile ("no-decay.xml");
    writePreset (noDecay, { { "aDecay", juce::var() } });
    const auto wordy = folder.getChildFile ("wordy.xml");
    writePreset (wordy, { { "filterQ", "loud" } });
    const auto exponent = folder.getChildFile ("exponent.xml");
    writePreset (exponent, { { "arpeggiatorBPM", "1e9" } });
    const auto brokenLines = folder.getChildFile ("lines.xml");
    writePreset (brokenLines, { { "filterQ", "lo\nud\tly" } });
    const auto noLevel = folder.getChildFile ("no-level.xml");
    writePreset (noLevel, { { "masterLevel", juce::var() }, { "filterQ", "loud" } });
    const auto longValue = folder.getChildFile ("long.xml");
    writePreset (longValue, { { "filterQ", juce::String::repeatedString ("ab", 3000) } });

    // One note 0x0FFFFFFF ticks away: 3.2 days at 120 BPM, and at one tick a quarter
    // and the slowest tempo more audio than any disk holds.
    SmfBytes::Bytes farTrack, farthestTrack, loudTrack, noTempoTrack;
    SmfBytes::appendEvent (farTrack, 0x0fffffff, { 0x90, 0x3c, 0x64 });
    SmfBytes::appendEvent (farthestTrack, 0, { 0xff, 0x51, 0x03, 0xff, 0xff, 0xff });
    SmfBytes::appendEvent (farthestTrack, 0x0fffffff, { 0x90, 0x3c, 0x64 });
    SmfBytes::appendEvent (loudTrack, 0, { 0x90, 0xff, 0xff });
    SmfBytes::appendEvent (noTempoTrack, 0, { 0xff, 0x51, 0x00 });
    SmfBytes::appendEvent (noTempoTrack, 96, { 0x90, 0x3c, 0x64 });

    const auto far = folder.getChildFile ("far.mid");
    const auto farthest = folder.getChildFile ("farthest.mid");
    const auto loud = folder.getChildFile ("loud.mid");
    const auto noTempo = folder.getChildFile ("no-tempo.mid");
    ASSERT_TRUE (SmfBytes::write (far, SmfBytes::file (480, { farTrack })));
    ASSERT_TRUE (SmfBytes::write (farthest, SmfBytes::file (1, { farthestTrack })));
    ASSERT_TRUE (SmfBytes::write (loud, SmfBytes::file (96, { loudTrack })));
    ASSERT_TRUE (SmfBytes::write (noTempo, SmfBytes::file (96, { noTempoTrack })));

    // Outputs that are not the tool's to replace.
    const auto pipeOut = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (mkfifo (pipeOut.getFullPathName().toRawUTF8(), 0600), 0);
    const auto linkToSong = folder.getChildFile ("link.wav");
    ASSERT_TRUE (songFile.createSymbolicLink (linkToSong, true));
    const auto readOnlyOut = folder.getChildFile ("kept.wav");
    ASSERT_TRUE (readOnlyOut.replaceWithText ("an earlier bounce"));
    ASSERT_EQ (chmod (readOnlyOut.getFullPathName().toRawUTF8(), 0444), 0);

    const auto missing = folder.getChildFile ("missing.mid");
    const auto missingPreset = folder.getChildFile ("missing.xml");
    const auto out = folder.getChildFile ("out.wav");
    const auto song = songFile.getFullPathName();
    const auto outPath = out.getFullPathName();
    const auto noFolderOut = folder.getChildFile ("no/such/folder/out.wav").getFullPathName();
    const auto underFileOut = textFile.getChildFile ("out.wav").getFullPathName();
    const auto tooLongOut = folder.getChildFile (juce::String::repeatedString ("a", 296) + ".wav").getFullPathName();

    struct Case { const char* name; juce::StringArray arguments; juce::String expected; };
    const Case cases[] = {
        { "missing MIDI file",   { "--midi", missing.getFullPathName(), "--out", outPath }, missing.getFullPathName() + ": no such file" },
        { "MIDI path is folder", { "--midi", folder.getFullPathName(), "--out", outPath },  folder.getFullPathName() + ": is a folder" },
        { "text file as MIDI",   { "--midi", textFile.getFullPathName(), "--out", outPath }, textFile.getFullPathName() + ": not a Standard MIDI File" },
        { "truncated MIDI",      { "--midi", cutFile.getFullPathName(), "--out", outPath }, cutFile.getFullPathName() + ": cut short (track 3 declares " },
        { "missing preset",      { "--midi", song, "--out", outPath, "--preset", missingPreset.getFullPathName() }, missingPreset.getFullPathName() + ": no such file" },
        { "preset not XML",      { "--midi", song, "--out", outPath, "--preset", textFile.getFullPathName() }, textFile.getFullPathName() + ": not a preset file" },
        { "preset lacks a group",{ "--midi", song, "--out", outPath, "--preset", noGroup.getFullPathName() }, noGroup.getFullPathName() + ": malformed preset: no FLOATS group" },
        { "preset lacks a name", { "--midi", song, "--out", outPath, "--preset", noDecay.getFullPathName() }, noDecay.getFullPathName() + ": malformed preset: aDecay (missing)" },
        { "preset value a word", { "--midi", song, "--out", outPath, "--preset", wordy.getFullPathName() }, wordy.getFullPathName() + ": malformed preset: filterQ=\"loud\" (not a number)" },
        { "preset int exponent", { "--midi", song, "--out", outPath, "--preset", exponent.getFullPathName() }, exponent.getFullPathName() + ": malformed preset: arpeggiatorBPM=\"1e9\" (not a whole number)" },
        { "preset value in lines", { "--midi", song, "--out", outPath, "--preset", brokenLines.getFullPathName() }, brokenLines.getFullPathName() + ": malformed preset: filterQ=\"lo\\nud\\tly\" (not a number)" },
        { "preset value too long", { "--midi", song, "--out", outPath, "--preset", longValue.getFullPathName() }, longValue.getFullPathName() + ": malformed preset: filterQ=\"" + juce::String::repeatedString ("ab", 20) + "\"... (5960 more characters) (not a number)" },
        // A value left out is refused as a word is, and every one is named.
        { "preset lacks a level",{ "--midi", song, "--out", outPath, "--preset", noLevel.getFullPathName() }, noLevel.getFullPathName() + ": malformed preset: masterLevel (missing), filterQ=\"loud\" (not a number)" },
        { "output folder gone",  { "--midi", song, "--out", noFolderOut },                 noFolderOut + ": cannot be written (folder" },
        { "output under a file", { "--midi", song, "--out", underFileOut },                underFileOut + ": cannot be written" },
        { "output name too long",{ "--midi", song, "--out", tooLongOut },                  tooLongOut + ": cannot be written (File name too long)" },
        { "output is a folder",  { "--midi", song, "--out", folder.getFullPathName() },    folder.getFullPathName() + ": is a folder" },
        { "output is a pipe",    { "--midi", song, "--out", pipeOut.getFullPathName() },   pipeOut.getFullPathName() + ": is not a regular file" },
        { "output is the MIDI",  { "--midi", song, "--out", song },                        song + ": is the input file " + song.quoted() },
        { "output links to it",  { "--midi", song, "--out", linkToSong.getFullPathName() }, linkToSong.getFullPathName() + ": is the input file" },
        { "output read-only",    { "--midi", song, "--out", readOnlyOut.getFullPathName() }, readOnlyOut.getFullPathName() + ": is read-only" },
        { "days of audio",       { "--midi", far.getFullPathName(), "--out", outPath },    far.getFullPathName() + ": the render would last 279622.3 s, longer than the limit of 7200 s (--max-length raises it)" },
        { "limit set lower",     { "--midi", song, "--out", outPath, "--max-length", "5" }, song + ": the render would last 5.0 s, longer than the limit of 5 s" },
        { "more than the disk",  { "--midi", farthest.getFullPathName(), "--out", outPath, "--rate", "384000", "--max-length", "99999999999999" },
                                 outPath + ": would need " },
        { "data byte 255",       { "--midi", loud.getFullPathName(), "--out", outPath },   loud.getFullPathName() + ": malformed event at tick 0 (data byte 255, above 127, in track 1)" },
        { "tempo of no bytes",   { "--midi", noTempo.getFullPathName(), "--out", outPath }, noTempo.getFullPathName() + ": malformed tempo event at tick 0 (it must hold 3 bytes)" },
        { "limit not a number",  { "--midi", song, "--out", outPath, "--max-length", "0" }, "--max-length \"0\": the longest render must be a number of seconds above 0" },
        { "rate too low",        { "--midi", song, "--out", outPath, "--rate", "7999" },   "--rate \"7999\": the sample rate in Hz must be a whole number from 8000 to 384000" },
        { "rate too high",       { "--midi", song, "--out", outPath, "--rate", "384001" }, "--rate \"384001\"" },
        { "rate not a number",   { "--midi", song, "--out", outPath, "--rate", "44.1k" },  "--rate \"44.1k\"" },
        { "block too small",     { "--midi", song, "--out", outPath, "--block", "15" },    "--block \"15\": the block size in samples must be a whole number from 16 to 8192" },
        { "block too large",     { "--midi", song, "--out", outPath, "--block", "8193" },  "--block \"8193\"" },
        { "negative tail",       { "--midi", song, "--out", outPath, "--tail", "-1" },     "--tail \"-1\"" },
        { "no output named",     { "--midi", song },                                       "missing --out" },
        { "unknown option",      { "--midi", song, "--out", outPath, "--gain", "2" },      "unknown option \"--gain\"" },
    };

    const int inputFiles = folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories);
    const auto inputContents = contentsOf (folder);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto run = runRender (c.arguments);

        EXPECT_NE (run.exitCode, 0);
        EXPECT_TRUE (run.output.startsWith ("kav_render: ")) << run.output;
        EXPECT_TRUE (run.output.contains (c.expected)) << run.output;
        EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << "more than one line: " << run.output;
        EXPECT_FALSE (out.exists());
        // Nothing but the inputs, each as it was: no temporary file left behind either.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), inputFiles);
        EXPECT_TRUE (contentsOf (folder) == inputContents) << "an input was changed";
        EXPECT_TRUE (linkToSong.isSymbolicLink());
    }

    struct stat pipeInfo {};
    EXPECT_TRUE (::stat (pipeOut.getFullPathName().toRawUTF8(), &pipeInfo) == 0 && S_ISFIFO (pipeInfo.st_mode));
}

TEST_F (RenderToolTest, MidiFilesAreReadByTheFormatsRules)
{
    // 96 ticks a quarter at 120 BPM: the A4 after each file's first bytes starts at
    // tick 96, 0.5 s, and ends at 1.0 s.
    using Bytes = SmfBytes::Bytes;
    auto thenNote = [] (Bytes body)
    {
        SmfBytes::appendEvent (body, 96, { 0x90, 0x45, 0x64 });
        SmfBytes::appendEvent (body, 96, { 0x80, 0x45, 0x00 });
        return body;
    };

    // A sysex whose data does not end in F7: its declared length says where it ends.
    // Read up to the next byte with its top bit set instead, it took in the note's
    // delta time (96, below 128) and left the rest of the track unreadable.
    Bytes sysex, noStatus;
    SmfBytes::appendEvent (sysex, 0, { 0xf0, 0x03, 0x7e, 0x7f, 0x09 });
    SmfBytes::appendEvent (noStatus, 0, { 0x3c, 0x64 });
    const Bytes fiveByteDelta { 0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 0x3c, 0x64 };

    // Chunks of sequencers' own kinds are passed over; a header counts up to 65535 tracks.
    const auto unknownChunks = SmfBytes::join ({ SmfBytes::header (1, 1, 96), SmfBytes::chunk ("XFIH", { 0x00, 0x01 }),
                                                 SmfBytes::track (thenNote ({})), SmfBytes::chunk ("XFKM", { 0x7f }) });
    std::vector<Bytes> manyTracks { SmfBytes::header (1, 40000, 96) };
    manyTracks.insert (manyTracks.end(), 39999, SmfBytes::track ({}));
    manyTracks.push_back (SmfBytes::track (thenNote ({})));

    struct Case { const char* name; Bytes bytes; const char* refusal; };
    const Case cases[] = {
        { "sysex-without-f7.mid",    SmfBytes::file (96, { thenNote (sysex) }),         nullptr },
        { "unknown-chunks.mid",      unknownChunks,                                     nullptr },
        { "40000-tracks.mid",        SmfBytes::join (manyTracks),                       nullptr },
        // These rendered silence before, the rest of the track unread.
        { "five-byte-delta.mid",     SmfBytes::file (96, { thenNote (fiveByteDelta) }), "malformed event at tick 0 (a delta time longer than 4 bytes, in track 1)" },
        { "no-status.mid",           SmfBytes::file (96, { thenNote (noStatus) }),      "malformed event at tick 0 (no status byte before its data, in track 1)" },
    };

    const auto out = folder.getChildFile ("rules.wav");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto midi = folder.getChildFile (c.name);
        ASSERT_TRUE (SmfBytes::write (midi, c.bytes));
        const auto run = runRender ({ "--midi", midi.getFullPathName(), "--out", out.getFullPathName(), "--tail", "0.2" });

        if (c.refusal != nullptr)
        {
            EXPECT_EQ (run.exitCode, 1);
            EXPECT_EQ (run.output.trimEnd(), "kav_render: " + midi.getFullPathName() + ": " + c.refusal);
            EXPECT_FALSE (out.exists());
            continue;
        }

        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto wav = readWav (out);
        const int firstSound = firstSoundingSample (wav.samples, 0);
        EXPECT_GE (firstSound, 22050);
        EXPECT_LE (firstSound, 22051);
        EXPECT_NEAR (testrig::measureFrequency (wav.samples.getReadPointer (0), 30000, 43000, 44100.0), 440.0, 0.05);
        ASSERT_TRUE (out.deleteFile());
    }

    EXPECT_FALSE (hasHiddenFile (folder)) << "a temporary file was left behind";
}

TEST_F (RenderToolTest, FailedRenderLeavesAnExistingOutputUntouched)
{
    const auto out = folder.getChildFile ("keep.wav");
    ASSERT_TRUE (out.replaceWithText ("previous bounce"));

    const auto run = runRender ({ "--midi", folder.getChildFile ("missing.mid").getFullPathName(),
                                  "--out", out.getFullPathName() });

    EXPECT_NE (run.exitCode, 0);
    EXPECT_EQ (out.loadFileAsString(), "previous bounce");
}

TEST_F (RenderToolTest, ASignalEndsTheRenderPromptlyAndLeavesNoPartialFile)
{
    const auto pipe = folder.getChildFile ("pipe.mid");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto out = folder.getChildFile ("long.wav");

    struct Case
    {
        const char* name;
        bool whileRendering;            // else while blocked opening a named pipe, before any block
        std::vector<int> signals;
        double endsWithinSeconds;       // from the first signal
    };

    // Stuck outside the block loop, the tool ends after its grace period of two seconds,
    // or at once on a second signal.
    const Case cases[] = {
        { "SIGTERM between blocks",               true,  { SIGTERM },        10.0 },
        { "hang-up between blocks",               true,  { SIGHUP },         10.0 },
        { "broken pipe between blocks",           true,  { SIGPIPE },        10.0 },
        { "file size limit between blocks",       true,  { SIGXFSZ },        10.0 },
        { "Ctrl-C twice between blocks",          true,  { SIGINT, SIGINT }, 10.0 },
        { "SIGTERM while opening the MIDI",       false, { SIGTERM },        10.0 },
        { "Ctrl-C twice while opening the MIDI",  false, { SIGINT, SIGINT }, 1.8 },
    };

    const int inputFiles = folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // An hour of tail keeps the tool busy far longer than the test waits.
        const auto midi = c.whileRendering ? songFile : pipe;
        const auto pid = startRender ({ "--midi", midi.getFullPathName(), "--out", out.getFullPathName(), "--tail", "3600" });
        ASSERT_GT (pid, 0);

        if (c.whileRendering)
        {
            // Rendering has begun once the temporary output file is there.
            for (int wait = 0; wait < 3000 && ! hasHiddenFile (folder); ++wait)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));

            ASSERT_TRUE (hasHiddenFile (folder)) << "the render never started";
        }
        else
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (1500));
        }

        const auto firstSignalTime = std::chrono::steady_clock::now();

        for (int signal : c.signals)
        {
            kill (pid, signal);
            // Signals of one kind sent together arrive as one.
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
        }

        const auto status = waitForExit (pid, 10.0);
        ASSERT_TRUE (status.has_value()) << "still running 10 s after the signal";
        EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - firstSignalTime).count(),
                   c.endsWithinSeconds);

        const int first = c.signals.front();
        EXPECT_TRUE ((WIFEXITED (*status) && WEXITSTATUS (*status) == 128 + first)
                     || (WIFSIGNALED (*status) && WTERMSIG (*status) == first))
            << "wait status " << *status;

        EXPECT_FALSE (out.exists());
        EXPECT_FALSE (hasHiddenFile (folder)) << "a temporary file was left behind";
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), inputFiles);
    }
}

TEST_F (RenderToolTest, LeftoversOfKilledRendersGoAndTheFilesOfRunningOnesStay)
{
    // Beside each destination, files that are not the temporary files of a render to
    // it: another destination's, no hex number, another extension, not hidden; for a
    // name of 255 bytes, whose temporary files get shortened names, one that begins
    // as its name does but is too short to have been shortened.
    const auto longStem = juce::String::repeatedString ("b", 251);
    struct Case { juce::String name; juce::StringArray others; };
    const Case cases[] = {
        { "bounce.wav",      { ".other_temp1a2b.wav", ".bounce_tempzz.wav", ".bounce_temp1a2b.txt", "bounce_temp1a2b.wav" } },
        { longStem + ".wav", { ".other_temp1a2b.wav", ".bbbbbb_temp1a2b.wav" } },
    };

    for (const auto& [name, others] : cases)
    {
        SCOPED_TRACE (name.substring (0, 20).toStdString());
        const auto out = folder.getChildFile (name);
        const juce::StringArray longRender { "--midi", songFile.getFullPathName(), "--out", out.getFullPathName(), "--tail", "3600" };

        // Starts a render of an hour and waits for its temporary file: the hidden file
        // that was not there before.
        auto startWithTemporaryFile = [&] (pid_t& pid)
        {
            const auto before = hiddenFilesIn (folder);
            pid = startRender (longRender);
            EXPECT_GT (pid, 0);

            for (int wait = 0; wait < 3000; ++wait)
            {
                for (const auto& hidden : hiddenFilesIn (folder))
                    if (! before.contains (hidden))
                        return hidden;

                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }

            ADD_FAILURE() << "the render never started";
            return juce::String();
        };

        // Ended by kill -9, or by a signal the tool leaves to its default action: each
        // leaves its temporary file behind.
        juce::StringArray leftovers;

        for (const int signal : { SIGKILL, SIGUSR1 })
        {
            pid_t pid = -1;
            const auto leftover = startWithTemporaryFile (pid);
            ASSERT_TRUE (leftover.isNotEmpty());
            kill (pid, signal);
            const auto status = waitForExit (pid, 10.0);
            ASSERT_TRUE (status.has_value() && WIFSIGNALED (*status) && WTERMSIG (*status) == signal);
            ASSERT_TRUE (folder.getChildFile (leftover).existsAsFile());
            leftovers.add (leftover);
        }

        pid_t running = -1;
        const auto held = startWithTemporaryFile (running);
        ASSERT_TRUE (held.isNotEmpty());

        for (const auto& other : others)
            ASSERT_TRUE (folder.getChildFile (other).replaceWithText ("not the render's"));

        const auto run = runRender ({ "--midi", songFile.getFullPathName(), "--out", out.getFullPathName(), "--tail", "0" });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (out.existsAsFile());

        for (const auto& leftover : leftovers)
            EXPECT_FALSE (folder.getChildFile (leftover).exists()) << "a killed render's file is still there";

        EXPECT_TRUE (folder.getChildFile (held).existsAsFile()) << "the running render's file was removed";

        for (const auto& other : others)
            EXPECT_EQ (folder.getChildFile (other).loadFileAsString(), "not the render's") << other;

        kill (running, SIGTERM);
        EXPECT_TRUE (waitForExit (running, 10.0).has_value());
        EXPECT_FALSE (folder.getChildFile (held).exists());

        for (const auto& other : others)
            folder.getChildFile (other).deleteFile();

        out.deleteFile();
    }
}

TEST_F (RenderToolTest, AFileSizeLimitEndsTheRenderWithoutAPartialFile)
{
    // Ten seconds of stereo float are 3.5 MB; the shell lets the tool write 64 KB.
    const auto out = folder.getChildFile ("limited.wav");
    const char* renderPath = std::getenv ("KAV_RENDER");
    ASSERT_NE (renderPath, nullptr);

    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray { "/bin/sh", "-c", "ulimit -f 128 && exec \"$0\" \"$@\"", renderPath,
                                                    "--midi", songFile.getFullPathName(), "--out", out.getFullPathName(), "--tail", "10" }));
    const auto output = withoutFrameworkBanner (process.readAllProcessOutput());
    ASSERT_TRUE (process.waitForProcessToFinish (60000));

    // A write that reaches the limit is cut short without a signal; only the next
    // one raises SIGXFSZ, and fails with the system's reason, which is given.
    const int exitCode = (int) process.getExitCode();
    EXPECT_TRUE (exitCode == 1 || exitCode == 128 + SIGXFSZ) << exitCode << " " << output;
    EXPECT_EQ (output.trimEnd(), "kav_render: " + out.getFullPathName() + ": could not be written completely (File too large)");
    EXPECT_FALSE (out.exists());
    EXPECT_FALSE (hasHiddenFile (folder)) << "a temporary file was left behind";
}

//==============================================================================
/** Hostile files: the seed corpus of the MIDI fuzz target and large shapes made here. */
class HostileMidiTest : public ::testing::Test
{
protected:
    struct Outcome
    {
        int exitCode = -1;
        juce::String error;
        juce::MemoryBlock wav;
        double seconds = 0.0;
    };

    /** The processor time of the children waited for so far: unlike the wall clock,
        not stretched by whatever else the machine runs. */
    static double childProcessorSeconds()
    {
        struct rusage usage {};
        getrusage (RUSAGE_CHILDREN, &usage);
        return (double) (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
             + (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1.0e6;
    }

    Outcome render (const juce::File& midi)
    {
        const auto out = temp.file ("out.wav");
        const auto before = childProcessorSeconds();
        const auto run = runRender ({ "--midi", midi.getFullPathName(), "--out", out.getFullPathName(), "--tail", "0.1" });

        Outcome outcome;
        outcome.seconds = childProcessorSeconds() - before;
        outcome.exitCode = run.exitCode;

        if (run.exitCode == 0)
            out.loadFileAsData (outcome.wav);
        else
            outcome.error = run.output;

        out.deleteFile();
        return outcome;
    }

    /** Rendered or refused with one line within the processor time allowed, and the
        same again. */
    void expectBoundedAndRepeatable (const juce::File& midi, double secondsAllowed)
    {
        SCOPED_TRACE (midi.getFileName().toStdString());
        const auto first = render (midi);

        EXPECT_LT (first.seconds, secondsAllowed);
        EXPECT_TRUE (first.exitCode == 0 || first.exitCode == 1) << first.exitCode << " " << first.error;

        if (first.exitCode != 0)
        {
            EXPECT_TRUE (first.error.startsWith ("kav_render: " + midi.getFullPathName() + ": ")) << first.error;
            EXPECT_EQ (first.error.trimEnd().indexOfChar ('\n'), -1) << "more than one line: " << first.error;
        }

        const auto second = render (midi);
        EXPECT_EQ (second.exitCode, first.exitCode);
        EXPECT_EQ (second.error, first.error);
        // (The framework compares two empty blocks through a null pointer.)
        EXPECT_TRUE (second.wav.getSize() == first.wav.getSize() && (first.wav.isEmpty() || second.wav == first.wav))
            << "two renders of one file differ";
        EXPECT_FALSE (hasHiddenFile (temp.folder)) << "a temporary file was left behind";
    }

    testrig::TemporaryFolder temp { "kav_hostile_midi" };
};

TEST_F (HostileMidiTest, EverySeedRendersOrIsRefusedAlikeEachTime)
{
    const char* corpusPath = std::getenv ("KAV_MIDI_CORPUS");
    ASSERT_NE (corpusPath, nullptr) << "KAV_MIDI_CORPUS must name the MIDI seed corpus";

    const auto seeds = juce::File (corpusPath).findChildFiles (juce::File::findFiles, false, "*.mid");
    ASSERT_FALSE (seeds.isEmpty());

    for (const auto& seed : seeds)
        expectBoundedAndRepeatable (seed, 10.0);
}

TEST_F (HostileMidiTest, MegabyteFilesOfManyEventsTakeSeconds)
{
    // Before, a tempo map of many changes made converting every event cost the whole
    // map, and a block of many events cost the square of their number: minutes, then
    // hours. One megabyte each; about two seconds in a debug build.
    constexpr int tempoChanges = 100000;
    SmfBytes::Bytes tempoTrack, notesTrack, crowdTrack;

    for (int i = 0; i < tempoChanges; ++i)
        SmfBytes::appendEvent (tempoTrack, 1, { 0xff, 0x51, 0x03, 0x07, (std::uint8_t) (i % 2 ? 0xa1 : 0x10), 0x20 });

    for (int i = 0; i < tempoChanges; ++i)
        SmfBytes::appendEvent (notesTrack, i == 0 ? tempoChanges : 1, { (std::uint8_t) (i % 2 ? 0x80 : 0x90), (std::uint8_t) (36 + i % 48), 0x50 });

    for (int i = 0; i < 330000; ++i)
        SmfBytes::appendEvent (crowdTrack, 0, { 0xb0, (std::uint8_t) (i % 120), (std::uint8_t) (i % 128) });

    struct Case { const char* name; SmfBytes::Bytes bytes; };
    const Case cases[] = {
        { "tempo-map-then-notes.mid", SmfBytes::file (0x7fff, { tempoTrack, notesTrack }) },
        { "one-crowded-tick.mid",     SmfBytes::file (96, { crowdTrack }) },
    };

    for (const auto& c : cases)
    {
        const auto file = temp.file (c.name);
        ASSERT_TRUE (SmfBytes::write (file, c.bytes));
        EXPECT_GT (file.getSize(), 900 * 1024);
        expectBoundedAndRepeatable (file, 30.0);
    }
}

TEST_F (HostileMidiTest, PeakMemoryStaysNearTheFilesSize)
{
    // Before, every event of a file took some fifty to a hundred bytes in memory, and a
    // file of dense events thirty times its size. Eight megabytes of short text events,
    // five bytes each, after one note: the render is short, the file is read through.
    SmfBytes::Bytes dense { 0x00, 0x90, 0x45, 0x64, 0x60, 0x80, 0x45, 0x00 };

    while (dense.size() < 8 * 1024 * 1024)
        SmfBytes::appendEvent (dense, 1, { 0xff, 0x01, 0x01, 'x' });

    const auto big = temp.file ("dense.mid");
    ASSERT_TRUE (SmfBytes::write (big, SmfBytes::file (96, { dense })));
    const auto small = temp.file ("small.mid");
    ASSERT_TRUE (SmfBytes::write (small, SmfBytes::file (96, { { 0x00, 0x90, 0x45, 0x64, 0x60, 0x80, 0x45, 0x00 } })));

    // Two seconds of tail: each run goes on well after its memory has peaked.
    const auto out = temp.file ("out.wav").getFullPathName();
    const auto [smallStatus, smallPeak] = runMeasuringMemory ({ "--midi", small.getFullPathName(), "--out", out, "--tail", "2" });
    const auto [bigStatus, bigPeak] = runMeasuringMemory ({ "--midi", big.getFullPathName(), "--out", out, "--tail", "2" });
    ASSERT_TRUE (WIFEXITED (smallStatus) && WEXITSTATUS (smallStatus) == 0);
    ASSERT_TRUE (WIFEXITED (bigStatus) && WEXITSTATUS (bigStatus) == 0);
    ASSERT_GT (smallPeak, 0);

    const long fileKilobytes = (long) (big.getSize() / 1024);
    EXPECT_LT (bigPeak, smallPeak + 4 * fileKilobytes)
        << "peak " << bigPeak << " kB for a file of " << fileKilobytes << " kB; " << smallPeak << " kB for a small one";
}

TEST_F (RenderToolTest, AProgramChangeAppliesThatPresetFromTheProgramsFolderOnly)
{
    // Program 2 before the first note; preset3.xml in the folder puts every strip an
    // octave up, so A4 sounds as A5 when the folder is given and as A4 without it.
    juce::MidiMessageSequence tempo, notes;
    tempo.addEvent (at (juce::MidiMessage::tempoMetaEvent (500000), 0));
    notes.addEvent (at (juce::MidiMessage::programChange (5, 2), 0));
    notes.addEvent (at (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 1 * ticksPerQuarter));
    notes.addEvent (at (juce::MidiMessage::noteOff (1, 69), 2 * ticksPerQuarter));
    const auto song = folder.getChildFile ("program.mid");
    writeMidiFile (song, { tempo, notes });

    const auto programs = folder.getChildFile ("programs");
    ASSERT_TRUE (programs.createDirectory());
    writePreset (programs.getChildFile ("preset3.xml"), { { "octaveShift1", 1 }, { "octaveShift2", 1 }, { "octaveShift3", 1 } });

    struct Case { const char* name; juce::StringArray extraArguments; double hertz; };

    for (const auto& c : { Case { "with the folder", { "--programs", programs.getFullPathName() }, 880.0 },
                           Case { "without it", {}, 440.0 } })
    {
        const auto out = folder.getChildFile ("program.wav");
        juce::StringArray arguments { "--midi", song.getFullPathName(), "--out", out.getFullPathName(), "--tail", "0" };
        arguments.addArray (c.extraArguments);
        const auto run = runRender (arguments);
        ASSERT_EQ (run.exitCode, 0) << c.name << ": " << run.output;

        const auto wav = readWav (out);
        EXPECT_NEAR (testrig::measureFrequency (wav.samples.getReadPointer (0), 30000, 43000, 44100.0), c.hertz, 0.05) << c.name;
    }

    // A program whose preset file is not there stops the render, naming the file.
    ASSERT_TRUE (programs.getChildFile ("preset3.xml").deleteFile());
    const auto out = folder.getChildFile ("missing.wav");
    const auto run = runRender ({ "--midi", song.getFullPathName(), "--out", out.getFullPathName(),
                                  "--programs", programs.getFullPathName() });
    EXPECT_NE (run.exitCode, 0);
    EXPECT_TRUE (run.output.contains ("preset3.xml")) << run.output;
    EXPECT_FALSE (out.exists());
}
