// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/JackMidiInput.h"
#include "support/JackTestClients.h"

#include <gtest/gtest.h>

#include <RtMidi.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
    /** Keeps what the port passes on; JACK's thread writes, the test reads. */
    struct MidiRecorder : juce::MidiInputCallback
    {
        void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override
        {
            std::lock_guard<std::mutex> lock (mutex);
            sources.push_back (source);
            messages.push_back (message);
        }

        std::vector<juce::MidiMessage> waitFor (size_t count, int timeoutMs)
        {
            for (auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
                 juce::Time::getMillisecondCounter() < deadline; juce::Thread::sleep (10))
            {
                std::lock_guard<std::mutex> lock (mutex);
                if (messages.size() >= count)
                    break;
            }

            std::lock_guard<std::mutex> lock (mutex);
            return messages;
        }

        std::mutex mutex;
        std::vector<juce::MidiInput*> sources;
        std::vector<juce::MidiMessage> messages;
    };

    /** Everything written to stderr while `action` runs. */
    template <typename Action>
    std::string stderrDuring (Action&& action)
    {
        std::fflush (stderr);
        const auto saved = dup (2);
        auto* capture = std::tmpfile();
        dup2 (fileno (capture), 2);

        action();

        std::fflush (stderr);
        dup2 (saved, 2);
        close (saved);

        std::string text;
        std::rewind (capture);
        for (int c; (c = std::fgetc (capture)) != EOF;)
            text += (char) c;
        std::fclose (capture);
        return text;
    }

    /** Connects `keyboard` to the synth's port; false when the port is not there. */
    bool connectToTheSynth (RtMidiOut& keyboard)
    {
        for (unsigned int i = 0; i < keyboard.getPortCount(); ++i)
        {
            if (keyboard.getPortName (i) == std::string (JackMidiInput::clientName) + ":" + JackMidiInput::portName)
            {
                keyboard.openPort (i);
                juce::Thread::sleep (200);   // the connection is made on the server's next cycles
                return true;
            }
        }

        return false;
    }
}

TEST (JackMidiInput, WithoutAServerStaysClosedAndPrintsNothing)
{
    if (std::getenv ("KAV_EXPECT_JACK") != nullptr)
        GTEST_SKIP() << "a JACK server runs for this run";

    // A server name nobody uses stands for "no JACK on this machine".
    const juce::String previous (std::getenv ("JACK_DEFAULT_SERVER"));
    setenv ("JACK_DEFAULT_SERVER", "kav_no_such_server", 1);

    MidiRecorder recorder;
    std::unique_ptr<JackMidiInput> input;
    const auto printed = stderrDuring ([&] { input = std::make_unique<JackMidiInput> (recorder); });

    previous.isEmpty() ? unsetenv ("JACK_DEFAULT_SERVER") : setenv ("JACK_DEFAULT_SERVER", previous.toRawUTF8(), 1);

    EXPECT_FALSE (input->isOpen());
    EXPECT_EQ (printed, "");
}

// Runs only where a JACK server has been started for it (see scripts/with-jack.sh): the
// synth's MIDI port, and a keyboard of the test's own connected to it.
class JackMidiPort : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("KAV_EXPECT_JACK") == nullptr)
            GTEST_SKIP() << "no JACK server started for this run";

        input = std::make_unique<JackMidiInput> (recorder);
        ASSERT_TRUE (input->isOpen());
        keyboard = std::make_unique<RtMidiOut> (RtMidi::UNIX_JACK, "kav_test_keyboard");
        ASSERT_TRUE (connectToTheSynth (*keyboard)) << "no port KAV_Radudireri_MIDI:midi_in";
    }

    MidiRecorder recorder;
    std::unique_ptr<JackMidiInput> input;
    std::unique_ptr<RtMidiOut> keyboard;
};

TEST_F (JackMidiPort, PassesShortMessagesOnAsADeviceDoes)
{

    const double sent = juce::Time::getMillisecondCounterHiRes() * 0.001;
    const unsigned char noteOn[] = { 0x90, 69, 100 };
    const unsigned char sysex[] = { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 };   // ignored, as JUCE's devices do by default here
    const unsigned char noteOff[] = { 0x80, 69, 0 };
    keyboard->sendMessage (noteOn, sizeof noteOn);
    keyboard->sendMessage (sysex, sizeof sysex);
    keyboard->sendMessage (noteOff, sizeof noteOff);

    const auto received = recorder.waitFor (2, 5000);
    ASSERT_EQ (received.size(), 2u);
    EXPECT_TRUE (received[0].isNoteOn());
    EXPECT_EQ (received[0].getNoteNumber(), 69);
    EXPECT_EQ (received[0].getVelocity(), 100);
    EXPECT_TRUE (received[1].isNoteOff());

    // Stamped on the device clock, by which the engine places live MIDI in its blocks:
    // at its frame of the JACK period that carried it, which may have begun shortly
    // before it was sent.
    EXPECT_GE (received[0].getTimeStamp(), sent - 0.05);
    EXPECT_LT (received[0].getTimeStamp(), sent + 5.0);
}

TEST_F (JackMidiPort, LosesNothingToASysExThatNeverEnds)
{

    // Each its own JACK event; the system exclusive message never gets its 0xf7, and a
    // note-on carries data bytes with the top bit set.
    const std::vector<std::vector<unsigned char>> events {
        { 0x90, 60, 100 }, { 0xf0, 0x7d, 0x01, 0x02 }, { 0x80, 60, 0 }, { 0xb0, 123, 0 },
        { 0x90, 0xff, 0xff }, { 0x90, 62, 100 }
    };

    for (const auto& event : events)
        keyboard->sendMessage (event.data(), event.size());

    const auto received = recorder.waitFor (4, 5000);
    std::vector<std::string> passedOn;
    for (const auto& message : received)
        passedOn.push_back (juce::String::toHexString (message.getRawData(), message.getRawDataSize()).toStdString());

    EXPECT_EQ (passedOn, (std::vector<std::string> { "90 3c 64", "80 3c 00", "b0 7b 00", "90 3e 64" }));
}

TEST_F (JackMidiPort, EventsOfOnePeriodAreStampedAtTheirOwnFrames)
{
    // Two notes a sequencer placed 10 ms apart (480 frames at 48 kHz) inside one period.
    testrig::JackTestSequencer sequencer ("kav_test_sequencer");
    ASSERT_TRUE (sequencer.isOpen());
    const int later = juce::jmin (480, sequencer.periodFrames() - 1);
    ASSERT_TRUE (sequencer.connect (sequencer.portName(), std::string (JackMidiInput::clientName) + ":" + JackMidiInput::portName));
    juce::Thread::sleep (200);

    ASSERT_TRUE (sequencer.playInOnePeriod ({ { 0, { 0x90, 60, 100 } }, { later, { 0x90, 64, 100 } } }));
    const auto received = recorder.waitFor (2, 5000);
    ASSERT_EQ (received.size(), 2u);
    EXPECT_EQ (received[1].getNoteNumber(), 64);

    const double apart = received[1].getTimeStamp() - received[0].getTimeStamp();
    EXPECT_NEAR (apart, later / sequencer.sampleRate(), 0.001) << "stamped " << apart * 1000.0 << " ms apart";
    std::printf ("JackMidiPort: events %d frames apart stamped %.4f ms apart\n", later, apart * 1000.0);
}
