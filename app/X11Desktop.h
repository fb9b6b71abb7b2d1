// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WindowScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** What the X desktop tells about the screen the main window opens on, read when asked:
    the scale settings, the work area and the scale the framework applies by itself. */
class X11Desktop
{
public:
    /** GDK_SCALE, QT_SCALE_FACTOR and the X resource database of the display. */
    static WindowScale::DesktopSettings settings();

    /** The main screen's area in device pixels, less the panels the desktop keeps
        (_NET_WORKAREA) when it names them. */
    static juce::Rectangle<int> workArea();

    /** Device pixels per unit the framework gives windows on the main screen before
        any scale of ours (it may follow the desktop's window scaling on its own). */
    static double frameworkScale();

    /** Room for the title bar and borders the window manager adds, which it names only
        once the window is shown: a generous guess at the given scale. */
    static juce::BorderSize<int> frameAllowance (double scale);

    /** The area of the window with the frame the window manager put around it, in
        device pixels; the window alone before it is framed. */
    static std::optional<juce::Rectangle<int>> frameBounds (juce::ComponentPeer& window);

    /** A window as the window manager framed it, in device pixels. */
    struct Framing
    {
        juce::Rectangle<int> window;   // the window's own area on the screen
        juce::Rectangle<int> frame;    // the frame's outer area, its X border included
        int frameBorder = 0;           // the frame's X border width
    };

    /** Where the window lies in the frame the window manager put around it; nothing
        while it has no frame (no window manager that frames, or not yet). */
    static std::optional<Framing> framing (juce::ComponentPeer& window);

    /** Whether the window manager itself keeps _NET_FRAME_EXTENTS on the windows it
        frames (it names the property in _NET_SUPPORTED). */
    static bool windowManagerSetsFrameExtents();

    /** Writes _NET_FRAME_EXTENTS (left, right, top, bottom) on the window, as such a
        window manager would. */
    static void setFrameExtents (juce::ComponentPeer& window, juce::BorderSize<int> extents);

    /** The framework reads X events when its connection has data waiting, but any
        round trip to the X server (its own or ours) moves the events that came before
        the reply into Xlib's queue, where the framework does not look until more data
        arrives. When events wait there, this has the framework's reader take them all.
        Not from within the framework's handling of an X event. */
    static void handOverQueuedEvents();

private:
    static juce::String resourceDatabase();
    static std::optional<juce::Rectangle<int>> netWorkArea();
};
