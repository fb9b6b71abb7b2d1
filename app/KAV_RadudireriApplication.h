// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FrameExtentsPublisher.h"
#include "OnScreenGuard.h"
#include "devices/DeviceHost.h"
#include "engine/Audio.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class MainContentComponent;

/** The application object: owns the engine and its devices for the whole run and the
    main window from initialise() to shutdown(), so the panel is always gone before the
    engine. */
class KAV_RadudireriApplication : public juce::JUCEApplication
{
public:
    KAV_RadudireriApplication();
    ~KAV_RadudireriApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    class MainWindow : public juce::DocumentWindow
    {
    public:
        /** The app's window, drawn at the scale wanted or smaller, so it opens whole on
            the screen. */
        MainWindow (const juce::String& name, Audio& audio, DeviceHost& devices, double wantedScale);

        /** A window whose presets live in the given folder, centred at the scale the
            framework chose, for tests. */
        MainWindow (const juce::String& name, Audio& audio, DeviceHost& devices, const juce::File& presetFolder);
        ~MainWindow() override;

        void closeButtonPressed() override;
        void minimisationStateChanged (bool isNowMinimised) override;
        void activeWindowStatusChanged() override;
        bool keyPressed (const juce::KeyPress& key) override;
        bool keyStateChanged (bool isKeyDown) override;

    private:
        MainWindow (const juce::String& name, Audio& audio, DeviceHost& devices, const juce::File& presetFolder,
                    std::optional<double> wantedScale);

        /** Sets the scale of every window of the run and places this one in the screen's
            work area. Before the window is first shown, so it never appears at another size. */
        void fitToScreen (double wantedScale);

        /** The content, holding the keyboard focus, when no dialog or menu is in front. */
        MainContentComponent* keyboardContent();

        std::unique_ptr<OnScreenGuard> onScreenGuard;
        std::unique_ptr<FrameExtentsPublisher> frameExtents;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;
    Audio audio;
    DeviceHost devices { audio };   // after the engine: closed before it goes
    juce::LookAndFeel_V3 lookAndFeel;
};
