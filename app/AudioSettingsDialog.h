// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The modal "Audio Settings" window: the given view centred over the main window,
    light grey, not resizable, closed by Escape or its close button. It takes the native
    title bar before it takes its content, so that it is sized once, for that title bar,
    and framed by the window manager like the main window (whose frame's extents then
    keep it where it is put, see FrameExtentsPublisher). */
class AudioSettingsDialog : public juce::DialogWindow
{
public:
    AudioSettingsDialog (juce::Component& view, juce::Component& centreAround);

    void closeButtonPressed() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettingsDialog)
};
