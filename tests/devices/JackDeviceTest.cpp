// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DeviceHost.h"
#include "devices/JackMidiInput.h"
#include "engine/Audio.h"
#include "engine/ParameterTable.h"
#include "support/JackTestClients.h"
#include "support/ProbeVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Runs only where a JACK server has been started for it (see scripts/with-jack.sh).
TEST (JackDevice, EngineOpensTheDefaultDeviceAndRunsTheCallback)
{
    if (std::getenv ("KAV_EXPECT_JACK") == nullptr)
        GTEST_SKIP() << "no JACK server started for this run";

    // Constructing the DeviceHost with the engine opens the default device; the checks below
    // expect that device to be JACK, with no start error and with the JACK MIDI input open beside
    // it.
    Audio audio;
    DeviceHost devices { audio };
    auto* device = devices.deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "no default device opened";
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_EQ (devices.getDeviceStartError(), juce::String()) << "nothing for the window to explain";
    EXPECT_TRUE (devices.hasJackMidiInput());
    // The engine's rate target must match the rate the device actually runs at, compared as a
    // float because the target stores one.
    EXPECT_EQ (audio.deviceSampleRate->target.load(), (float) device->getCurrentSampleRate());

    // The server lists the engine's ports under the program's name, as "client:port".
    juce::ChildProcess lister;
    // jack_lsp prints every port the server knows; the engine's output must appear under the
    // program's own client name and none under JUCE's default client name.
    ASSERT_TRUE (lister.start ("jack_lsp")) << "jack_lsp did not start";
    const auto listing = lister.readAllProcessOutput();
    EXPECT_TRUE (listing.contains ("KAV_Radudireri:out_1")) << listing;
    EXPECT_FALSE (listing.contains ("JUCEJack:")) << listing;

    // The callback drains the parameter queue at the start of every block.
    ASSERT_TRUE (audio.parameterQueue.push (ParameterChange::forInt (ParameterIds::arpeggiatorBPM, 99)));
    // The queue is drained on JACK's thread, not this one, so the test polls every 10 ms for up to
    // five seconds instead of assuming a block has already run.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (audio.parameterQueue.getNumReady() > 0 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (10);

    EXPECT_EQ (audio.parameterQueue.getNumReady(), 0);
    // Once the queue is empty, the change must have landed in the engine's tempo target.
    EXPECT_EQ (audio.arpeggiatorBPM->target.load(), 99);
}

TEST (JackDevice, ClosingFadesTheOutputInTheCallbackBeforeTheDeviceCloses)
{
    if (std::getenv ("KAV_EXPECT_JACK") == nullptr)
        GTEST_SKIP() << "no JACK server started for this run";

    Audio audio;
    DeviceHost devices { audio };
    ASSERT_NE (devices.deviceManager.getCurrentAudioDevice(), nullptr);
    // A held note gives the fade something to act on; the sleep lets the callback start sounding
    // it.
    audio.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    juce::Thread::sleep (200);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    // closeDevices is timed because it waits for the callback to finish the fade before the device
    // goes away.
    devices.closeDevices();
    const auto took = juce::Time::getMillisecondCounterHiRes() - started;

    EXPECT_TRUE (audio.hasFadedOut()) << "the device closed before the callback had faded the note out";
    EXPECT_LT (took, 1000.0) << "the wait is bounded";
    EXPECT_EQ (devices.deviceManager.getCurrentAudioDevice(), nullptr);

    devices.closeDevices(); // again, as the destructor does: nothing left to close
}

TEST (JackDevice, NotesInOnePeriodSoundAsFarApartAsTheirFrames)
{
    if (std::getenv ("KAV_EXPECT_JACK") == nullptr)
        GTEST_SKIP() << "no JACK server started for this run";

    Audio audio;
    DeviceHost devices { audio };
    ASSERT_NE (devices.deviceManager.getCurrentAudioDevice(), nullptr);
    ASSERT_TRUE (devices.hasJackMidiInput());

    // Strip 1 alone, with two voices of a constant waveshape: each note's attack is a
    // straight ramp from its first sample, so the second note doubles the slope.
    auto& synth = audio.synthesisers[0];
    // Two probe voices replace the strip's own voices, so two overlapping notes each get one.
    synth.clearVoices();
    synth.addVoice (new testrig::ProbeVoice (audio, 0));
    synth.addVoice (new testrig::ProbeVoice (audio, 0));
    // oscEnabled1 + 1 and + 2 switch off the second and third strips, leaving only the probes in
    // the output.
    audio.parameterQueue.push (ParameterChange::forBool (ParameterIds::oscEnabled1 + 1, false));
    audio.parameterQueue.push (ParameterChange::forBool (ParameterIds::oscEnabled1 + 2, false));

    testrig::JackTestSequencer sequencer ("kav_test_sequencer");
    testrig::JackTestRecorder recorder ("kav_test_recorder", 96000);
    ASSERT_TRUE (sequencer.isOpen() && recorder.isOpen());
    const double rate = sequencer.sampleRate();
    // For example, 480 frames at 48 kHz.
    const int apart = (int) (0.01 * rate);   // 10 ms
    // If the gap did not fit inside one period, the notes would arrive in separate periods and the
    // test would not show placement within a period.
    ASSERT_LT (apart, sequencer.periodFrames()) << "both notes must fit into one period";
    ASSERT_TRUE (sequencer.connect (sequencer.portName(), std::string (JackMidiInput::clientName) + ":" + JackMidiInput::portName));
    ASSERT_TRUE (recorder.connect ("KAV_Radudireri:out_1", recorder.portName()));
    // Connections take effect over the server's next cycles, so the test waits before sending
    // anything.
    juce::Thread::sleep (300);

    recorder.start();
    juce::Thread::sleep (50);
    // Note 60 at frame 0 and note 64 at frame `apart`, both inside the same period.
    ASSERT_TRUE (sequencer.playInOnePeriod ({ { 0, { 0x90, 60, 100 } }, { apart, { 0x90, 64, 100 } } }));
    juce::Thread::sleep (200);
    recorder.stop();

    const auto out = recorder.recorded();
    // The first non-zero sample marks where the first note began.
    const auto first = std::find_if (out.begin(), out.end(), [] (float x) { return x != 0.0f; }) - out.begin();
    ASSERT_LT (first + 2 * apart, (long) out.size()) << "no note heard";

    // The first note's slope, a little after its start; the second note starts where
    // the slope has grown by half of it again.
    auto slopeAt = [&out] (long i) { return out[(size_t) i] - out[(size_t) i - 1]; };
    // Measured a quarter of the gap in, so both samples of the difference lie after the first
    // note's start and before the second's.
    const float single = slopeAt (first + apart / 4);
    const long searchEnd = first + 4 * apart;
    long second = first + apart / 4;
    // The second voice adds a ramp of its own, roughly doubling the slope; crossing 1.5 times the
    // single slope marks its start. With a single slope of 0.001, the scan stops where the slope
    // reaches 0.0015, which a doubled 0.002 exceeds.
    while (second < searchEnd && slopeAt (second) < 1.5f * single)
        ++second;

    ASSERT_LT (second, searchEnd) << "no second note within 40 ms of the first: they started together";
    // The tolerance is one millisecond of frames, for example 48 at 48 kHz.
    EXPECT_NEAR ((double) (second - first), apart, 0.001 * rate)
        << "the notes sounded " << (second - first) * 1000.0 / rate << " ms apart instead of 10 ms";
    std::printf ("JackDevice: notes %d frames apart in one period sounded %ld frames apart\n", apart, second - first);
}
