// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AudioDeviceNotice.h"
#include "headless/OfflineAudioDevice.h"

#include <gtest/gtest.h>

namespace
{
    /** The offline device, reporting that it plays once it has been started. */
    struct PlayingDevice : OfflineAudioDevice
    {
        // Reports playing only between start and stop; the callback it is handed is never called,
        // so a test can have the manager run this device without producing any sound.
        PlayingDevice() : OfflineAudioDevice (48000.0, 512) {}
        void start (juce::AudioIODeviceCallback*) override { playing = true; }
        void stop() override { playing = false; }
        bool isPlaying() override { return playing; }
        bool playing = false;
    };

    /** A device type with one device that always opens and plays, so a test can make
        a device run without sound hardware. */
    class TestDeviceType : public juce::AudioIODeviceType
    {
    public:
        TestDeviceType() : juce::AudioIODeviceType ("Test") {}

        void scanForDevices() override {}
        juce::StringArray getDeviceNames (bool wantInputNames) const override
        {
            // Only output names are listed, and only "test", so a default setup asking for no
            // inputs and two outputs finds exactly this device.
            return wantInputNames ? juce::StringArray() : juce::StringArray { "test" };
        }
        int getDefaultDeviceIndex (bool) const override { return 0; }
        int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
        {
            // Any non-null output device is placed at index 0; inputs are never found.
            return device != nullptr && ! asInput ? 0 : -1;
        }
        bool hasSeparateInputsAndOutputs() const override { return true; }
        juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
        {
            // Only the listed name opens; any other name gives null.
            return outputName == "test" ? new PlayingDevice() : nullptr;
        }
    };

    void letChangeMessagesArrive()
    {
        // The notice learns of device changes through change messages, which arrive
        // asynchronously; 100 ms of the loop lets them through before visibility is checked.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }
}

TEST (AudioDeviceNotice, OneLineNamingTheErrorAndTheSettingsMenu)
{
    struct Case { const char* error; const char* shown; };
    // The second case shows leading spaces dropped and only the first line kept: "  device
    // busy\nsecond line of detail" becomes "(device busy)".
    const Case cases[] = {
        { "Couldn't open the output device", "(Couldn't open the output device)" },
        { "  device busy\nsecond line of detail", "(device busy)" },
    };

    for (const auto& c : cases)
    {
        const auto text = AudioDeviceNotice::textFor (c.error);
        EXPECT_TRUE (text.contains (c.shown)) << text;
        EXPECT_TRUE (text.contains ("File")) << text;
        EXPECT_TRUE (text.endsWith ("Audio Prefrences.")) << text;
        EXPECT_FALSE (text.containsChar ('\n')) << text;
    }
}

TEST (AudioDeviceNotice, HiddenWhenTheStartOpenedADevice)
{
    juce::AudioDeviceManager manager;
    // An empty error string stands for a start that opened a device.
    AudioDeviceNotice notice (manager, {});
    EXPECT_FALSE (notice.isVisible());
}

TEST (AudioDeviceNotice, ShownAfterAFailedStartUntilADeviceRuns)
{
    juce::AudioDeviceManager manager;
    AudioDeviceNotice notice (manager, "ALSA: device busy");
    EXPECT_TRUE (notice.isVisible());
    EXPECT_TRUE (notice.getText().contains ("(ALSA: device busy)"));

    // What the settings dialog does when the user picks a working device.
    manager.addAudioDeviceType (std::make_unique<TestDeviceType>());
    // An empty String back means the manager reported no error.
    ASSERT_EQ (manager.initialiseWithDefaultDevices (0, 2), juce::String());
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    letChangeMessagesArrive();
    EXPECT_FALSE (notice.isVisible());

    // Gone for good: the start's error no longer describes anything.
    manager.closeAudioDevice();
    letChangeMessagesArrive();
    // Closing the device leaves the notice hidden, so once a device has run the notice does not
    // come back.
    EXPECT_FALSE (notice.isVisible());
}
