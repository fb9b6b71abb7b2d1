// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FrameExtentsPublisher.h"

#include <gtest/gtest.h>

namespace
{
    struct ExtentsCase
    {
        const char* name;
        std::optional<juce::Point<int>> requested;
        X11Desktop::Framing framing;
        juce::BorderSize<int> expected;   // top, left, bottom, right
    };

    // A 300 x 200 window asked for at (200, 150), in frames with a 19-pixel title bar.
    const ExtentsCase extentsCases[] = {
        { "twm: the inside of the frame's 2-pixel border where the window was asked for",
          juce::Point<int> (200, 150), { { 200, 169, 300, 200 }, { 198, 148, 304, 223 }, 2 }, { 19, 0, 2, 2 } },
        { "the frame's outer corner where the window was asked for",
          juce::Point<int> (200, 150), { { 202, 171, 300, 200 }, { 200, 150, 304, 223 }, 2 }, { 21, 2, 2, 2 } },
        { "the window left where it was asked for, the frame around it",
          juce::Point<int> (200, 150), { { 200, 150, 300, 200 }, { 200, 131, 300, 219 }, 0 }, { 0, 0, 0, 0 } },
        { "placed by the window manager's own rule: as twm would",
          juce::Point<int> (200, 150), { { 600, 419, 300, 200 }, { 598, 398, 304, 223 }, 2 }, { 19, 0, 2, 2 } },
        { "framed before a position was seen: as twm would",
          std::nullopt, { { 200, 169, 300, 200 }, { 198, 148, 304, 223 }, 2 }, { 19, 0, 2, 2 } },
    };
}

TEST (FrameExtentsPublisher, ExtentsAreWhatTheWindowManagerDidWithTheRequest)
{
    for (const auto& c : extentsCases)
        EXPECT_EQ (FrameExtentsPublisher::extentsFor (c.requested, c.framing), c.expected) << c.name;
}

namespace
{
    std::optional<juce::Point<int>> framedCorner (juce::Component& window)
    {
        auto* peer = window.getPeer();
        const auto framing = peer != nullptr ? X11Desktop::framing (*peer) : std::nullopt;
        return framing ? std::optional<juce::Point<int>> (framing->window.getPosition()) : std::nullopt;
    }

    /** Runs the message loop until the window has stood still at one place for a while. */
    std::optional<juce::Point<int>> cornerOnceStill (juce::Component& window)
    {
        auto last = framedCorner (window);

        for (int still = 0, i = 0; still < 4 && i < 100; ++i)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            const auto now = framedCorner (window);
            still = now && now == last ? still + 1 : 0;
            last = now;
        }

        return last;
    }
}

// Under the window manager of the test display (twm, which keeps no extents itself),
// a window asked to move lands where it was asked: the framework's own requests, such
// as the one it repeats after idle seconds, no longer move it by the title bar.
TEST (FrameExtentsPublisher, AFramedWindowLandsWhereItIsAsked)
{
    if (X11Desktop::windowManagerSetsFrameExtents())
        GTEST_SKIP() << "this window manager keeps the frame's extents itself";

    auto& desktop = juce::Desktop::getInstance();
    const auto scaleBefore = desktop.getGlobalScaleFactor();
    desktop.setGlobalScaleFactor (1.0f);

    {
        juce::DocumentWindow window ("frame test", juce::Colours::grey, juce::DocumentWindow::closeButton, true);
        window.setUsingNativeTitleBar (true);
        window.setBounds (100, 100, 300, 200);
        FrameExtentsPublisher publisher (window);
        window.setVisible (true);
        ASSERT_TRUE (cornerOnceStill (window)) << "the window manager put no frame around the window";

        const auto physical = [&] (juce::Point<int> p) { return desktop.getDisplays().logicalToPhysical (p); };

        for (auto corner : { juce::Point<int> (150, 120), juce::Point<int> (400, 300), juce::Point<int> (150, 120) })
        {
            window.setTopLeftPosition (corner);
            const auto landed = cornerOnceStill (window);
            EXPECT_EQ (landed.value_or (juce::Point<int> (-1, -1)).toString(), physical (corner).toString());
        }
    }

    desktop.setGlobalScaleFactor (scaleBefore);
}
