#include "engine/Audio.h"
#include "engine/ParameterTable.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Runs only where a JACK server has been started for it (see scripts/with-jack.sh).
TEST (JackDevice, EngineOpensTheDefaultDeviceAndRunsTheCallback)
{
    if (std::getenv ("KAV_EXPECT_JACK") == nullptr)
        GTEST_SKIP() << "no JACK server started for this run";

    Audio audio;
    auto* device = audio.deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "no default device opened";
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_EQ (audio.getDeviceStartError(), juce::String()) << "nothing for the window to explain";
    EXPECT_TRUE (audio.hasJackMidiInput());
    EXPECT_EQ (audio.deviceSampleRate->target.load(), (float) device->getCurrentSampleRate());

    // The server lists the engine's ports under the program's name, as "client:port".
    juce::ChildProcess lister;
    ASSERT_TRUE (lister.start ("jack_lsp")) << "jack_lsp did not start";
    const auto listing = lister.readAllProcessOutput();
    EXPECT_TRUE (listing.contains ("KAV_Radudireri:out_1")) << listing;
    EXPECT_FALSE (listing.contains ("JUCEJack:")) << listing;

    // The callback drains the parameter queue at the start of every block.
    ASSERT_TRUE (audio.parameterQueue.push (ParameterChange::forInt (ParameterIds::arpeggiatorBPM, 99)));
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (audio.parameterQueue.getNumReady() > 0 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (10);

    EXPECT_EQ (audio.parameterQueue.getNumReady(), 0);
    EXPECT_EQ (audio.arpeggiatorBPM->target.load(), 99);
}

TEST (JackDevice, ClosingFadesTheOutputInTheCallbackBeforeTheDeviceCloses)
{
    if (std::getenv ("KAV_EXPECT_JACK") == nullptr)
        GTEST_SKIP() << "no JACK server started for this run";

    Audio audio;
    ASSERT_NE (audio.deviceManager.getCurrentAudioDevice(), nullptr);
    audio.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    juce::Thread::sleep (200);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    audio.closeDevices();
    const auto took = juce::Time::getMillisecondCounterHiRes() - started;

    EXPECT_TRUE (audio.hasFadedOut()) << "the device closed before the callback had faded the note out";
    EXPECT_LT (took, 1000.0) << "the wait is bounded";
    EXPECT_EQ (audio.deviceManager.getCurrentAudioDevice(), nullptr);

    audio.closeDevices(); // again, as the destructor does: nothing left to close
}
