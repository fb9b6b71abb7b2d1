// SPDX-License-Identifier: GPL-3.0-or-later
// The framework's X11 declarations (its display connection and property reader) are
// only visible with this set before its header is first included.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "X11Desktop.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

WindowScale::DesktopSettings X11Desktop::settings()
{
    return { juce::SystemStats::getEnvironmentVariable ("GDK_SCALE", {}),
             juce::SystemStats::getEnvironmentVariable ("QT_SCALE_FACTOR", {}),
             resourceDatabase() };
}

juce::String X11Desktop::resourceDatabase()
{
    // What xrdb loads: the RESOURCE_MANAGER property of the first screen's root window.
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return {};

    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance();
    const auto atom = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "RESOURCE_MANAGER");

    if (atom == None)
        return {};

    constexpr long longestText = 1 << 20;   // in 32-bit units, as X counts them
    juce::XWindowSystemUtilities::GetXProperty property (display, x->xRootWindow (display, 0), atom,
                                                         0, longestText, false, XA_STRING);

    if (! property.success || property.actualFormat != 8 || property.data == nullptr)
        return {};

    return juce::String::fromUTF8 (reinterpret_cast<const char*> (property.data), static_cast<int> (property.numItems));
}

std::optional<juce::Rectangle<int>> X11Desktop::netWorkArea()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return std::nullopt;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance();
    const auto atom = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_WORKAREA");

    if (atom == None)
        return std::nullopt;

    // One x, y, width, height per virtual desktop; they are alike in every desktop
    // this program meets, so the first one serves.
    juce::XWindowSystemUtilities::GetXProperty property (display, x->xRootWindow (display, 0), atom,
                                                         0, 4, false, XA_CARDINAL);

    if (! property.success || property.actualFormat != 32 || property.numItems < 4 || property.data == nullptr)
        return std::nullopt;

    // Format 32 arrives as longs.
    const auto* values = reinterpret_cast<const long*> (property.data);
    const juce::Rectangle<int> area (static_cast<int> (values[0]), static_cast<int> (values[1]),
                                     static_cast<int> (values[2]), static_cast<int> (values[3]));

    return area.isEmpty() ? std::nullopt : std::optional<juce::Rectangle<int>> (area);
}

juce::Rectangle<int> X11Desktop::workArea()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

    if (display == nullptr)
        return {};

    // The framework keeps screen areas in its own units and names no work area on X.
    const auto screen = (display->totalArea.withZeroOrigin().toDouble() * display->scale).toNearestInt()
                            + display->topLeftPhysical;

    if (const auto desktopArea = netWorkArea())
        if (const auto both = screen.getIntersection (*desktopArea); ! both.isEmpty())
            return both;

    return screen;
}

double X11Desktop::frameworkScale()
{
    const auto& desktop = juce::Desktop::getInstance();
    const auto* display = desktop.getDisplays().getPrimaryDisplay();

    return display != nullptr ? display->scale / desktop.getGlobalScaleFactor() : 1.0;
}

juce::BorderSize<int> X11Desktop::frameAllowance (double scale)
{
    constexpr double titleBar = 36.0, border = 6.0;
    const auto side = juce::roundToInt (border * scale);

    return { juce::roundToInt (titleBar * scale), side, side, side };
}

namespace
{
    // The window's ancestor that is a child of the root window: the frame a window
    // manager put around it, or the window itself when it has none.
    ::Window topLevelAncestor (::Display* display, ::Window window)
    {
        auto* x = juce::X11Symbols::getInstance();

        for (;;)
        {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int numChildren = 0;

            if (x->xQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
                return 0;

            if (children != nullptr)
                x->xFree (children);

            if (parent == root || parent == 0)
                return window;

            window = parent;
        }
    }

    // A top-level window's area on the screen, its X border included.
    std::optional<juce::Rectangle<int>> outerArea (::Display* display, ::Window window)
    {
        XWindowAttributes attributes;

        if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) == 0)
            return std::nullopt;

        const auto border = 2 * attributes.border_width;
        return juce::Rectangle<int> (attributes.x, attributes.y, attributes.width + border, attributes.height + border);
    }

    std::optional<X11Desktop::Framing> framingOf (::Display* display, ::Window window)
    {
        auto* x = juce::X11Symbols::getInstance();
        const auto frame = topLevelAncestor (display, window);

        if (frame == 0 || frame == window)
            return std::nullopt;

        XWindowAttributes frameAttributes, windowAttributes;
        ::Window child = 0;
        int windowX = 0, windowY = 0;

        if (x->xGetWindowAttributes (display, frame, &frameAttributes) == 0
            || x->xGetWindowAttributes (display, window, &windowAttributes) == 0
            || ! x->xTranslateCoordinates (display, window, x->xRootWindow (display, 0), 0, 0, &windowX, &windowY, &child))
            return std::nullopt;

        const auto frameBorder = frameAttributes.border_width;
        return X11Desktop::Framing { { windowX, windowY, windowAttributes.width, windowAttributes.height },
                                     { frameAttributes.x, frameAttributes.y,
                                       frameAttributes.width + 2 * frameBorder, frameAttributes.height + 2 * frameBorder },
                                     frameBorder };
    }
}

std::optional<juce::Rectangle<int>> X11Desktop::frameBounds (juce::ComponentPeer& window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return std::nullopt;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto frame = topLevelAncestor (display, reinterpret_cast<::Window> (window.getNativeHandle()));

    return frame != 0 ? outerArea (display, frame) : std::nullopt;
}

std::optional<X11Desktop::Framing> X11Desktop::framing (juce::ComponentPeer& peer)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return std::nullopt;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance();

    // The window manager frames a window in several steps (the frame made at one place,
    // the window put in, the frame moved), and the window and its frame are read in
    // several requests: with the server held, they are read as they stand together.
    x->xGrabServer (display);
    const auto result = framingOf (display, reinterpret_cast<::Window> (peer.getNativeHandle()));
    x->xUngrabServer (display);
    x->xFlush (display);

    return result;
}

bool X11Desktop::windowManagerSetsFrameExtents()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return false;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance();
    const auto supported = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_SUPPORTED");
    const auto extents = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_FRAME_EXTENTS");

    if (supported == None || extents == None)
        return false;

    constexpr long mostAtoms = 4096;
    juce::XWindowSystemUtilities::GetXProperty property (display, x->xRootWindow (display, 0), supported,
                                                         0, mostAtoms, false, XA_ATOM);

    if (! property.success || property.actualFormat != 32 || property.data == nullptr)
        return false;

    // Format 32 arrives as longs.
    const auto* atoms = reinterpret_cast<const long*> (property.data);
    return std::find (atoms, atoms + property.numItems, static_cast<long> (extents)) != atoms + property.numItems;
}

void X11Desktop::setFrameExtents (juce::ComponentPeer& peer, juce::BorderSize<int> extents)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance();
    const auto atom = juce::XWindowSystemUtilities::Atoms::getCreating (display, "_NET_FRAME_EXTENTS");
    const long values[] = { extents.getLeft(), extents.getRight(), extents.getTop(), extents.getBottom() };

    x->xChangeProperty (display, reinterpret_cast<::Window> (peer.getNativeHandle()), atom, XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*> (values), 4);
    x->xFlush (display);
}

void X11Desktop::handOverQueuedEvents()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return;

    auto* x = juce::X11Symbols::getInstance();
    const auto waiting = [&]
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        return x->xEventsQueued (display, QueuedAlready) > 0;
    }();

    // The framework's own reader of the connection, as a plug-in host would call it.
    if (waiting)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x->xConnectionNumber (display));
}
