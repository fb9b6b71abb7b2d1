// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** Brings a window just shown back into the work area when the window manager framed
    it partly off it. Window managers differ in where a requested position puts the
    frame, and they frame a window a moment after it appears; so for the window's first
    seconds this watches the frame and, once it stays put, moves the window by what is
    missing. It stops as soon as the frame lies inside, and after a few moves at most,
    so it never fights a window manager or a person dragging the window. */
class OnScreenGuard : private juce::Timer
{
public:
    /** The window has just been placed at `requested`, its top left in device pixels. */
    OnScreenGuard (juce::Component& window, juce::Rectangle<int> workArea, double scale,
                   juce::Point<int> requested);
    ~OnScreenGuard() override;

    static constexpr int checkEveryMs = 100;
    static constexpr int watchedMs = 4000;
    static constexpr int mostMoves = 4;

private:
    void timerCallback() override;
    void moveBy (juce::Point<int> offset);
    void finish();

    juce::Component& window;
    const juce::Rectangle<int> workArea;
    const double scale;
    juce::Point<int> requested;
    std::optional<juce::Rectangle<int>> lastFrame;
    int checks = 0;
    int moves = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnScreenGuard)
};
