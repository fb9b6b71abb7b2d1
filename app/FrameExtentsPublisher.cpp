// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrameExtentsPublisher.h"

FrameExtentsPublisher::FrameExtentsPublisher (juce::Component& w)
    : window (w)
{
    window.addComponentListener (this);
    look();

    // The frame can come without moving the window, which no listener hears.
    if (! finished)
        startTimer (checkEveryMs);
}

FrameExtentsPublisher::~FrameExtentsPublisher()
{
    window.removeComponentListener (this);
}

juce::BorderSize<int> FrameExtentsPublisher::extentsFor (std::optional<juce::Point<int>> requested,
                                                         const X11Desktop::Framing& framing)
{
    const auto& [area, frame, frameBorder] = framing;
    const auto inside = area.getPosition() - frame.getPosition();
    const auto moved = requested ? area.getPosition() - *requested : juce::Point<int> (-1, -1);
    const bool movedWithinFrame = moved.x >= 0 && moved.y >= 0 && moved.x <= inside.x && moved.y <= inside.y;

    const auto corner = movedWithinFrame ? moved
                                         : juce::Point<int> (juce::jmax (0, inside.x - frameBorder),
                                                             juce::jmax (0, inside.y - frameBorder));

    return { corner.y, corner.x, juce::jmax (0, frame.getBottom() - area.getBottom()),
             juce::jmax (0, frame.getRight() - area.getRight()) };
}

void FrameExtentsPublisher::componentMovedOrResized (juce::Component&, bool, bool)
{
    // Framing moves the window, and this hears it at once: before anything else can ask
    // for another position, which would hide how far the framing moved it.
    look();
}

void FrameExtentsPublisher::timerCallback()
{
    if (++checks * checkEveryMs >= watchedMs)
        finish();
    else if (published)
        waitForTheFramework();
    else
        look();
}

void FrameExtentsPublisher::look()
{
    if (finished || published)
        return;

    auto* peer = window.getPeer();

    if (peer == nullptr)
        return;

    if (X11Desktop::windowManagerSetsFrameExtents())
    {
        finish();
        return;
    }

    const auto framing = X11Desktop::framing (*peer);

    if (! framing)
    {
        // Where the framework has just asked X to put the window, as it computes it.
        requested = juce::Desktop::getInstance().getDisplays().logicalToPhysical (peer->getBounds()).getPosition();
        return;
    }

    X11Desktop::setFrameExtents (*peer, extentsFor (requested, *framing));
    published = true;
}

void FrameExtentsPublisher::waitForTheFramework()
{
    // The framework reads the extents when it hears they changed, and until then it
    // moves the window by the old ones; the notice can wait unread in Xlib's queue.
    auto* peer = window.getPeer();

    if (peer == nullptr || peer->getFrameSizeIfPresent())
        finish();
    else
        X11Desktop::handOverQueuedEvents();
}

void FrameExtentsPublisher::finish()
{
    finished = true;
    stopTimer();
}
