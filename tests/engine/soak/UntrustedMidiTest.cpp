// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI from outside is whatever a device or a program sends. Whatever arrives, the
// audio callback must not touch the heap, no note may be left sounding once its keys
// are up (or a panic message came), and while the arpeggiator runs only its own notes
// on channel 1 may reach the synthesisers.

#include "support/AudioThreadAudit.h"
#include "engine/Audio.h"
#include "devices/MidiByteParser.h"
#include "engine/ParameterTable.h"
#include "headless/OfflineAudioDevice.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/midi/juce_MidiDataConcatenator.h>   // the framework's MIDI device input cuts bytes with it

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;

    /** Raw bytes as a MIDI input port delivers them, cut into messages the way the
        framework's input layer does, running status included. */
    std::vector<juce::MidiMessage> parseStream (std::initializer_list<int> bytes)
    {
        std::vector<juce::uint8> data (bytes.begin(), bytes.end());
        std::vector<juce::MidiMessage> messages;
        juce::uint8 lastStatus = 0;

        for (size_t i = 0; i < data.size();)
        {
            int used = 0;
            juce::MidiMessage m (data.data() + i, (int) (data.size() - i), used, lastStatus, 0.0);
            lastStatus = m.getRawData()[0];
            messages.push_back (m);
            i += (size_t) used;
        }

        return messages;
    }

    juce::MidiMessage sysex (int bodyLength)
    {
        // Never an empty vector: the framework copies from the pointer even for no bytes.
        std::vector<juce::uint8> body ((size_t) std::max (1, bodyLength), 0x55);
        return juce::MidiMessage::createSysExMessage (body.data(), bodyLength);
    }

    struct UntrustedMidi : ::testing::Test
    {
        UntrustedMidi()
        {
            OfflineAudioDevice device (rate, blockSize);
            audio.audioDeviceAboutToStart (&device);

            AudioThreadAudit::forgetAllowedLocks();
            for (auto& synth : audio.synthesisers)
                AudioThreadAudit::allowLocksIn (static_cast<juce::Synthesiser*> (&synth), sizeof (juce::Synthesiser));

            AudioThreadAudit::resetCounts();
        }

        ~UntrustedMidi() override { AudioThreadAudit::forgetAllowedLocks(); }

        /** As the MIDI input thread hands it over: stamped with its arrival time. */
        void arrive (juce::MidiMessage message)
        {
            message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
            audio.handleIncomingMidiMessage (nullptr, message);
        }

        void arrive (const std::vector<juce::MidiMessage>& messages)
        {
            for (const auto& m : messages)
                arrive (m);
        }

        void render (double seconds)
        {
            float* channels[] = { left.data(), right.data() };

            for (int n = (int) std::ceil (seconds * rate / blockSize); --n >= 0;)
            {
                AudioThreadAudit::enter();
                audio.audioDeviceIOCallbackWithContext (nullptr, 0, channels, 2, blockSize, {});
                AudioThreadAudit::leave();

                for (const auto& channel : { left, right })
                    for (float sample : channel)
                        if (! std::isfinite (sample) || std::abs (sample) > loudestAllowed)
                            ++badSamples;
            }
        }

        /** Long enough for the default release (0.1 s) to end. */
        void renderPastTheRelease() { render (0.5); }

        int countVoices (bool excludeChannelOne = false) const
        {
            int count = 0;

            for (auto& synth : audio.synthesisers)
            {
                for (int i = 0; i < synth.getNumVoices(); ++i)
                {
                    const auto* voice = synth.getVoice (i);
                    if (voice->isVoiceActive() && ! (excludeChannelOne && voice->isPlayingChannel (1)))
                        ++count;
                }
            }

            return count;
        }

        int voicesOffChannelOne() const { return countVoices (true); }

        /** The notes some voice plays, each once, in order. */
        std::vector<int> soundingNotes() const
        {
            std::vector<int> notes;

            for (auto& synth : audio.synthesisers)
                for (int i = 0; i < synth.getNumVoices(); ++i)
                    if (synth.getVoice (i)->isVoiceActive())
                        notes.push_back (synth.getVoice (i)->getCurrentlyPlayingNote());

            std::sort (notes.begin(), notes.end());
            notes.erase (std::unique (notes.begin(), notes.end()), notes.end());
            return notes;
        }

        void switchArpeggiatorOn()
        {
            audio.arpeggiator.reset();
            audio.parameterQueue.push (ParameterChange::forBool (ParameterIds::arpeggiatorState, true));
        }

        void expectTheCallbackStayedClean()
        {
            const auto counts = AudioThreadAudit::read();
            EXPECT_EQ (counts.allocations, 0);
            EXPECT_EQ (counts.releases, 0);
            EXPECT_EQ (counts.otherLocks, 0);
            EXPECT_EQ (badSamples, 0);
        }

        // Default levels: master 1, three strips of 1/6 with eight voices each, no resonance.
        static constexpr float loudestAllowed = 3 * 8 / 6.0f;

        Audio audio;
        std::vector<float> left = std::vector<float> (blockSize), right = std::vector<float> (blockSize);
        long badSamples = 0;
    };
}

TEST_F (UntrustedMidi, RunningStatusStartsAndEndsEveryNote)
{
    // Note-ons sharing one status byte, then note-ons of velocity 0 (the usual running
    // status note-off), then real note-offs sharing theirs.
    arrive (parseStream ({ 0x90, 60, 100, 64, 100, 67, 100 }));
    render (0.05);
    EXPECT_EQ (countVoices(), 9);

    arrive (parseStream ({ 0x90, 60, 0, 64, 0, 0x80, 67, 64 }));
    renderPastTheRelease();
    EXPECT_EQ (countVoices(), 0);

    arrive (parseStream ({ 0x91, 50, 90, 52, 90, 0x81, 50, 0, 52, 0 }));
    renderPastTheRelease();
    EXPECT_EQ (countVoices(), 0);
    expectTheCallbackStayedClean();
}

TEST_F (UntrustedMidi, SysExOfAnyLengthAmongNotes)
{
    for (int length : { 0, 1, 3, 200, 16 * 1024, 256 * 1024 })
    {
        SCOPED_TRACE (length);
        arrive (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
        arrive (sysex (length));
        arrive (juce::MidiMessage::noteOn (2, 62, (juce::uint8) 100));
        render (0.05);
        EXPECT_EQ (countVoices(), 6);

        arrive (sysex (length));
        arrive (juce::MidiMessage::noteOff (1, 60));
        arrive (juce::MidiMessage::noteOff (2, 62));
        renderPastTheRelease();
        EXPECT_EQ (countVoices(), 0);
    }

    expectTheCallbackStayedClean();
}

TEST_F (UntrustedMidi, NotesAndVelocitiesAtTheirExtremes)
{
    struct Case { int note, velocity; };

    for (auto c : { Case { 0, 1 }, Case { 0, 127 }, Case { 127, 1 }, Case { 127, 127 } })
    {
        SCOPED_TRACE (juce::String (c.note) + " at " + juce::String (c.velocity));
        arrive (juce::MidiMessage::noteOn (1, c.note, (juce::uint8) c.velocity));
        render (0.2);
        EXPECT_EQ (countVoices(), 3);

        arrive (juce::MidiMessage::noteOff (1, c.note, (juce::uint8) 127));
        renderPastTheRelease();
        EXPECT_EQ (countVoices(), 0);
    }

    expectTheCallbackStayedClean();
}

TEST_F (UntrustedMidi, NoteOffsWithoutNoteOnsOnEveryChannelAndNote)
{
    for (bool arpeggiatorOn : { false, true })
    {
        if (arpeggiatorOn)
            switchArpeggiatorOn();

        // 2048 messages, all in the next block.
        for (int channel = 1; channel <= 16; ++channel)
            for (int note = 0; note < 128; ++note)
                arrive (juce::MidiMessage::noteOff (channel, note));

        render (1.0);
        EXPECT_EQ (countVoices(), 0);
    }

    expectTheCallbackStayedClean();
}

TEST_F (UntrustedMidi, AThousandEventsInOneBlockLeaveNothingSounding)
{
    for (bool arpeggiatorOn : { false, true })
    {
        SCOPED_TRACE (arpeggiatorOn ? "arpeggiator on" : "arpeggiator off");

        if (arpeggiatorOn)
            switchArpeggiatorOn();

        // Each note pressed and released four times over, across the channels: the
        // last word on every key is a note-off.
        for (int i = 0; i < 500; ++i)
        {
            const int channel = 1 + i % 16;
            const int note = (i * 7) % 128;
            arrive (juce::MidiMessage::noteOn (channel, note, (juce::uint8) (1 + i % 127)));
            arrive (juce::MidiMessage::noteOff (channel, note));
        }

        render (1.0);
        EXPECT_EQ (countVoices(), 0);
    }

    expectTheCallbackStayedClean();
}

TEST_F (UntrustedMidi, NotesThatArriveWhileTheCallbackIsLateStillStartAndStop)
{
    // Blocks of 16 samples, and a callback 50 ms late: over a hundred blocks' worth. An
    // input that kept only the last 32 blocks' worth of arrivals (as the framework's
    // MIDI collector does) would drop the note-on, and later the note-off of a note
    // already sounding.
    constexpr int smallBlock = 16;
    float* channels[] = { left.data(), right.data() };
    auto lateBlock = [&]
    {
        juce::Thread::sleep (50);
        audio.audioDeviceIOCallbackWithContext (nullptr, 0, channels, 2, smallBlock, {});
    };

    audio.audioDeviceIOCallbackWithContext (nullptr, 0, channels, 2, smallBlock, {});
    arrive (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    lateBlock();
    EXPECT_EQ (countVoices(), Audio::numOscillators);

    arrive (juce::MidiMessage::noteOff (1, 60));
    lateBlock();
    renderPastTheRelease();
    EXPECT_EQ (countVoices(), 0);
}

TEST_F (UntrustedMidi, AllNotesOffAndAllSoundOffOnEveryChannelSilenceEverything)
{
    struct Case { const char* name; bool arpeggiatorOn; juce::MidiMessage (*panic) (int); };
    const auto allSoundOff = [] (int channel) { return juce::MidiMessage::allSoundOff (channel); };
    const auto allNotesOff = [] (int channel) { return juce::MidiMessage::allNotesOff (channel); };

    for (auto c : { Case { "all notes off", false, allNotesOff }, Case { "all sound off", false, allSoundOff },
                    Case { "all notes off, arpeggiator", true, allNotesOff },
                    Case { "all sound off, arpeggiator", true, allSoundOff } })
    {
        SCOPED_TRACE (c.name);

        if (c.arpeggiatorOn)
            switchArpeggiatorOn();

        // One key held on every channel; the keys themselves are never released.
        for (int channel = 1; channel <= 16; ++channel)
            arrive (juce::MidiMessage::noteOn (channel, 40 + channel, (juce::uint8) 100));

        render (1.0);
        EXPECT_GT (countVoices(), 0);

        for (int channel = 1; channel <= 16; ++channel)
            arrive (c.panic (channel));

        render (1.0);
        EXPECT_EQ (countVoices(), 0);
    }

    expectTheCallbackStayedClean();
}

TEST_F (UntrustedMidi, OtherChannelsNeverReachTheSynthesisersWhileTheArpeggiatorRuns)
{
    switchArpeggiatorOn();
    render (0.05);

    // Keys, controllers, pitch bend and pressure on every channel but the first: the
    // arpeggiator takes the keys and plays them on channel 1, and swallows the rest.
    for (int channel = 2; channel <= 16; ++channel)
    {
        arrive (juce::MidiMessage::noteOn (channel, 40 + channel, (juce::uint8) 100));
        arrive (juce::MidiMessage::controllerEvent (channel, 64, 127));
        arrive (juce::MidiMessage::pitchWheel (channel, 0));
        arrive (juce::MidiMessage::channelPressureChange (channel, 90));
    }

    for (int block = 0; block < 100; ++block)
    {
        render (0.01);
        ASSERT_EQ (voicesOffChannelOne(), 0) << "block " << block;
    }

    EXPECT_GT (countVoices(), 0); // the arpeggio is playing

    expectTheCallbackStayedClean();
}

TEST_F (UntrustedMidi, AFloodWhileTheCallbackStallsLosesNoNoteOff)
{
    // Eight notes sound; the callback stalls for 1.5 s (a busy machine), in which their
    // keys come up and then 100 000 note-on/note-off pairs a second arrive on every
    // channel, each pair stamped alike; the flood goes on for a second after the
    // callback is back, which now and then runs late.
    for (int channel = 1; channel <= 8; ++channel)
        arrive (juce::MidiMessage::noteOn (channel, 30 + channel, (juce::uint8) 100));

    render (0.05);
    ASSERT_EQ (countVoices(), 8 * Audio::numOscillators);

    for (int channel = 1; channel <= 8; ++channel)
        arrive (juce::MidiMessage::noteOff (channel, 30 + channel));

    constexpr double stallSeconds = 1.5, floodSeconds = 2.5;
    std::atomic<bool> flooding { true };

    std::thread keyboard ([&]
    {
        const double start = juce::Time::getMillisecondCounterHiRes();

        for (int ms = 0; juce::Time::getMillisecondCounterHiRes() - start < floodSeconds * 1000; ++ms)
        {
            for (int i = 0; i < 100; ++i)
            {
                // Above the eight held notes: a new note-on of a sounding note would end it.
                const int channel = 1 + i % 16, note = 64 + (ms * 7 + i * 13) % 64;
                auto on = juce::MidiMessage::noteOn (channel, note, (juce::uint8) (1 + i));
                auto off = juce::MidiMessage::noteOff (channel, note);
                const double stamp = juce::Time::getMillisecondCounterHiRes() * 0.001;
                on.setTimeStamp (stamp);
                off.setTimeStamp (stamp);
                audio.handleIncomingMidiMessage (nullptr, on);
                audio.handleIncomingMidiMessage (nullptr, off);
            }

            while (juce::Time::getMillisecondCounterHiRes() - start < ms + 1)
                std::this_thread::yield();
        }

        flooding = false;
    });

    juce::Thread::sleep ((int) (stallSeconds * 1000));

    float* channels[] = { left.data(), right.data() };
    const double blockMs = 1000.0 * blockSize / rate;

    for (int block = 0; flooding; ++block)
    {
        const double due = juce::Time::getMillisecondCounterHiRes() + (block % 25 == 24 ? 60.0 : blockMs);

        AudioThreadAudit::enter();
        audio.audioDeviceIOCallbackWithContext (nullptr, 0, channels, 2, blockSize, {});
        AudioThreadAudit::leave();

        while (juce::Time::getMillisecondCounterHiRes() < due)
            std::this_thread::yield();
    }

    keyboard.join();
    renderPastTheRelease();
    EXPECT_EQ (countVoices(), 0);
    expectTheCallbackStayedClean();
}

TEST_F (UntrustedMidi, DataBytesWithTheTopBitSetAreNoMidi)
{
    struct Case { const char* name; std::vector<juce::uint8> bytes; };

    const Case cases[] = {
        { "note 255 at velocity 255", { 0x90, 0xff, 0xff } },
        { "velocity 200", { 0x90, 60, 200 } },
        { "note 128", { 0x91, 0x80, 100 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        arrive (juce::MidiMessage (c.bytes.data(), (int) c.bytes.size(), 0.0));
        render (0.05);
        EXPECT_EQ (countVoices(), 0);
    }

    // Nor does a held note stop for a note-off that is no MIDI.
    arrive (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127));
    render (0.05);
    const juce::uint8 wildNoteOff[] = { 0x80, 60 | 0x80, 0 };
    arrive (juce::MidiMessage (wildNoteOff, 3, 0.0));
    renderPastTheRelease();
    EXPECT_EQ (countVoices(), Audio::numOscillators);

    expectTheCallbackStayedClean();
}

TEST_F (UntrustedMidi, SysExThatNeverEndsCostsNothingAfterIt)
{
    // Each chunk as one event of a port: note-on 60, a system exclusive message with no
    // end, note-off 60, all notes off, note-on 62. The devices' path cuts the chunks
    // with the framework's concatenator, the JACK port's with the engine's own parser.
    const std::vector<std::vector<juce::uint8>> chunks {
        { 0x90, 60, 100 }, { 0xf0, 0x7d, 0x01, 0x02 }, { 0x80, 60, 0 }, { 0xb0, 123, 0 }, { 0x90, 62, 100 }
    };

    struct Path { const char* name; std::function<void (Audio&, const std::vector<juce::uint8>&)> deliver; };
    juce::MidiDataConcatenator concatenator (2048);

    const Path paths[] = {
        { "MIDI device", [&] (Audio& engine, const std::vector<juce::uint8>& chunk)
          {
              concatenator.pushMidiData (chunk.data(), (int) chunk.size(), juce::Time::getMillisecondCounterHiRes() * 0.001,
                                         static_cast<juce::MidiInput*> (nullptr), engine);
          } },
        { "JACK port", [] (Audio& engine, const std::vector<juce::uint8>& chunk)
          {
              MidiByteParser::forEachMessage (chunk.data(), chunk.size(), [&] (const juce::uint8* message, int size)
              {
                  engine.handleIncomingMidiMessage (nullptr, juce::MidiMessage (message, size, juce::Time::getMillisecondCounterHiRes() * 0.001));
              });
          } },
    };

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path.name);

        for (const auto& chunk : chunks)
        {
            path.deliver (audio, chunk);
            render (0.02);
        }

        renderPastTheRelease();
        EXPECT_EQ (countVoices(), Audio::numOscillators);
        EXPECT_EQ (soundingNotes(), std::vector<int> { 62 });

        arrive (juce::MidiMessage::noteOff (1, 62));
        renderPastTheRelease();
    }

    expectTheCallbackStayedClean();
}
