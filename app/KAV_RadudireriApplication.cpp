// SPDX-License-Identifier: GPL-3.0-or-later
#include "KAV_RadudireriApplication.h"

#include "MainContentComponent.h"
#include "WindowScale.h"
#include "X11Desktop.h"

#include <iostream>

KAV_RadudireriApplication::KAV_RadudireriApplication()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

KAV_RadudireriApplication::~KAV_RadudireriApplication()
{
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

const juce::String KAV_RadudireriApplication::getApplicationName()    { return "KAV_Radudireri"; }
const juce::String KAV_RadudireriApplication::getApplicationVersion() { return JUCE_APPLICATION_VERSION_STRING; }
bool KAV_RadudireriApplication::moreThanOneInstanceAllowed()          { return true; }

void KAV_RadudireriApplication::initialise (const juce::String&)
{
    // Decided afresh at every start: nothing of it is stored.
    const auto option = WindowScale::parseCommandLine (getCommandLineParameterArray());

    if (option.error.isNotEmpty())
    {
        std::cerr << getApplicationName() << ": " << option.error << std::endl;
        setApplicationReturnValue (2);
        quit();
        return;
    }

    const double wantedScale = option.scale.value_or (WindowScale::desktopScale (X11Desktop::settings()));
    mainWindow = std::make_unique<MainWindow> (getApplicationName(), audio, devices, wantedScale);
}

void KAV_RadudireriApplication::shutdown()
{
    mainWindow = nullptr;

    // Notes may still sound: the engine fades them out before the device stops.
    devices.closeDevices();
}

void KAV_RadudireriApplication::anotherInstanceStarted (const juce::String&) {}

void KAV_RadudireriApplication::systemRequestedQuit()
{
    quit();
}

//==============================================================================
KAV_RadudireriApplication::MainWindow::MainWindow (const juce::String& name, Audio& audio, DeviceHost& devices,
                                                   double wantedScale)
    : MainWindow (name, audio, devices, PresetStates::getAppPresetFolder(), wantedScale)
{
}

KAV_RadudireriApplication::MainWindow::MainWindow (const juce::String& name, Audio& audio, DeviceHost& devices,
                                                   const juce::File& presetFolder)
    : MainWindow (name, audio, devices, presetFolder, std::nullopt)
{
}

KAV_RadudireriApplication::MainWindow::MainWindow (const juce::String& name, Audio& audio, DeviceHost& devices,
                                                   const juce::File& presetFolder,
                                                   std::optional<double> wantedScale)
    : DocumentWindow (name, juce::Colours::lightgrey, DocumentWindow::allButtons, true)
{
    auto* content = new MainContentComponent (audio, devices, presetFolder);
    content->onQuitRequest = [this] { closeButtonPressed(); };   // File > Quit ends the program as closing does
    setUsingNativeTitleBar (true);
    setMenuBar (content);
    setContentOwned (content, true);

    if (wantedScale)
        fitToScreen (*wantedScale);
    else
        centreWithSize (getWidth(), getHeight());

    setResizable (false, false);
    frameExtents = std::make_unique<FrameExtentsPublisher> (*this);
    setVisible (true);
    content->grabKeyboardFocus();   // so the computer keyboard plays at once
}

void KAV_RadudireriApplication::MainWindow::fitToScreen (double wantedScale)
{
    // The window's size so far is in the panel's units: the content and the menu bar.
    const juce::Point<int> units (getWidth(), getHeight());
    const auto workArea = X11Desktop::workArea();
    const auto frame = X11Desktop::frameAllowance (wantedScale);
    const double scale = WindowScale::fitted (wantedScale, workArea, units, frame);

    // The framework may already scale windows by the desktop's integer factor; the
    // global factor is what remains, so the scale is applied once. It reaches every
    // window of the run: menus, dialogs and message boxes follow it.
    const double frameworkScale = X11Desktop::frameworkScale();
    juce::Desktop::getInstance().setGlobalScaleFactor (static_cast<float> (scale / frameworkScale));

    const auto area = WindowScale::placed (scale, workArea, units, frame);
    setBounds (juce::roundToInt (area.getX() / scale), juce::roundToInt (area.getY() / scale), units.x, units.y);

    // The frame is only a guess until the window manager has put it on.
    onScreenGuard = std::make_unique<OnScreenGuard> (*this, workArea, scale, area.getPosition());
}

KAV_RadudireriApplication::MainWindow::~MainWindow()
{
    setMenuBar (nullptr);
}

void KAV_RadudireriApplication::MainWindow::minimisationStateChanged (bool isNowMinimised)
{
    if (isNowMinimised)
        if (auto* content = dynamic_cast<MainContentComponent*> (getContentComponent()))
            content->releaseComputerKeyboard();
}

void KAV_RadudireriApplication::MainWindow::activeWindowStatusChanged()
{
    // Back from another window, a menu or the settings dialog: the keyboard focus goes
    // to the content again, so the computer keyboard plays without a click first.
    auto* content = getContentComponent();

    if (isActiveWindow() && content != nullptr && ! content->hasKeyboardFocus (true)
        && ! content->isCurrentlyBlockedByAnotherModalComponent())
        content->grabKeyboardFocus();
}

bool KAV_RadudireriApplication::MainWindow::keyPressed (const juce::KeyPress& key)
{
    // A key reaches the window itself only when the focus rests on nothing or on the
    // window (as it can for a moment at start, when the framework replaces the first
    // native window): the content takes the focus and plays the key, so the first key
    // typed is never lost.
    auto* content = keyboardContent();
    return content != nullptr && content->keyPressed (key);
}

bool KAV_RadudireriApplication::MainWindow::keyStateChanged (bool isKeyDown)
{
    auto* content = keyboardContent();
    return content != nullptr && content->keyStateChanged (isKeyDown);
}

MainContentComponent* KAV_RadudireriApplication::MainWindow::keyboardContent()
{
    auto* content = dynamic_cast<MainContentComponent*> (getContentComponent());

    if (content == nullptr || content->isCurrentlyBlockedByAnotherModalComponent())
        return nullptr;

    if (! content->hasKeyboardFocus (true))
        content->grabKeyboardFocus();

    return content;
}

void KAV_RadudireriApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
