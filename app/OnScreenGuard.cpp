// SPDX-License-Identifier: GPL-3.0-or-later
#include "OnScreenGuard.h"

#include "X11Desktop.h"

OnScreenGuard::OnScreenGuard (juce::Component& w, juce::Rectangle<int> area, double s, juce::Point<int> r)
    : window (w), workArea (area), scale (s), requested (r)
{
    startTimer (checkEveryMs);
}

OnScreenGuard::~OnScreenGuard() = default;

void OnScreenGuard::timerCallback()
{
    auto* peer = window.getPeer();
    const auto frame = peer != nullptr ? X11Desktop::frameBounds (*peer) : std::nullopt;

    if (++checks * checkEveryMs >= watchedMs || moves >= mostMoves || ! frame)
    {
        finish();
        return;
    }

    // A frame still moving is the window manager at work: judge it once it rests.
    const bool settled = frame == lastFrame;
    lastFrame = frame;

    if (! settled)
        return;

    const auto missing = frame->constrainedWithin (workArea).getPosition() - frame->getPosition();

    if (missing.isOrigin())
        finish();
    else
        moveBy (missing);
}

void OnScreenGuard::finish()
{
    stopTimer();

    // At a scale that is not a whole number the framework repaints the parts a move
    // brought onto the screen in the wrong place, so the whole window is drawn again.
    if (moves > 0)
        window.repaint();
}

void OnScreenGuard::moveBy (juce::Point<int> offset)
{
    // From the position asked for, not the one reached: a window manager that puts the
    // frame off from the request by a fixed amount is then corrected in one more step.
    requested += offset;
    ++moves;
    lastFrame.reset();
    window.setTopLeftPosition (juce::roundToInt (requested.x / scale), juce::roundToInt (requested.y / scale));
}
