// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

/** How many device pixels the main window gives one unit of the panel's layout, and
    where on the screen it opens. The desktop's choice or the command line's, made
    smaller when the window would not fit the screen's work area. Plain arithmetic on
    values read elsewhere, so every rule holds without a display.

    The choice, first found wins: --scale on the command line, GDK_SCALE, QT_SCALE_FACTOR,
    the X resource Xft.dpi (96 is 100 %), else 100 %. */
class WindowScale
{
public:
    static constexpr double smallest = 0.5;
    static constexpr double largest = 4.0;
    static constexpr double dpiAtOne = 96.0;

    /** What the desktop says, as found: empty strings where nothing is set. */
    struct DesktopSettings
    {
        juce::String gdkScale;        // GDK_SCALE
        juce::String qtScaleFactor;   // QT_SCALE_FACTOR
        juce::String xResources;      // the X resource database (what xrdb -query prints)
    };

    /** The scale the desktop asks for, held to [smallest, largest]; a setting that is
        not a positive number is passed over. */
    static double desktopScale (const DesktopSettings& settings);

    /** The value of Xft.dpi in an X resource database, or 0 when it has none. */
    static double xftDpi (const juce::String& xResources);

    /** The --scale option of the command line: no scale when it is absent, or an error
        a person can act on when its value is not a number from smallest to largest. */
    struct Option
    {
        std::optional<double> scale;
        juce::String error;
    };

    static Option parseCommandLine (const juce::StringArray& arguments);

    /** The largest scale, up to the one wanted, at which a window of `units` and its
        frame (device pixels) fit in the work area; a scale made smaller is a whole
        percentage, and never below smallest. */
    static double fitted (double wanted, juce::Rectangle<int> workArea,
                          juce::Point<int> units, juce::BorderSize<int> frame);

    /** The window's own area in device pixels at that scale: centred with its frame in
        the work area, and never above or left of it, so its title bar stays on screen. */
    static juce::Rectangle<int> placed (double scale, juce::Rectangle<int> workArea,
                                        juce::Point<int> units, juce::BorderSize<int> frame);

private:
    static std::optional<double> positiveNumber (const juce::String& text);
};
