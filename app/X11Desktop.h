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

private:
    static juce::String resourceDatabase();
    static std::optional<juce::Rectangle<int>> netWorkArea();
};
