// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "X11Desktop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** Keeps a window where it is put under a window manager that frames windows but does
    not publish _NET_FRAME_EXTENTS (twm and its kin).

    The framework asks X for a window's position as its frame's corner: the window's own
    corner less the frame's extents, which it reads from _NET_FRAME_EXTENTS. Without them
    it asks for the window's own corner, the window manager puts the frame there, and the
    window lands lower by the title bar. The framework asks again for the position it
    already has whenever it draws after a few idle seconds (it drops its drawing buffer
    and, making a new one, sends the position once more), so such a window crept down
    the screen with clicks and focus changes. Once the window manager has framed the
    window, this publishes the extents that window manager really applied, so every
    later request lands where it is meant to, and watches until the framework has read
    them. It does nothing where the window manager keeps the extents itself. */
class FrameExtentsPublisher : private juce::ComponentListener,
                              private juce::Timer
{
public:
    /** For a window on the desktop, before it is first shown. */
    explicit FrameExtentsPublisher (juce::Component& window);
    ~FrameExtentsPublisher() override;

    /** The extents to publish, in device pixels. Left and top: how far the window
        manager moved the window from the corner asked for (`requested`) when it framed
        it, which it will do again with every later request; when that is not known, or
        lies outside the frame (the window manager placed the window by a rule of its
        own), the window's offset from the inside of the frame's border, where twm puts
        the corner asked for. Right and bottom: the rest of the frame. */
    static juce::BorderSize<int> extentsFor (std::optional<juce::Point<int>> requested,
                                             const X11Desktop::Framing& framing);

    static constexpr int checkEveryMs = 50;
    static constexpr int watchedMs = 10000;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void timerCallback() override;
    void look();
    void waitForTheFramework();
    void finish();

    juce::Component& window;
    std::optional<juce::Point<int>> requested;   // device pixels, while no frame is there
    int checks = 0;
    bool published = false;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrameExtentsPublisher)
};
