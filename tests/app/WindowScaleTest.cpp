// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowScale.h"

#include <gtest/gtest.h>

// desktopScale reads GDK_SCALE first, then QT_SCALE_FACTOR, then the Xft.dpi resource over 96 (144
// gives 1.5, "120.0" gives 1.25). It passes over a value that is empty, zero, negative or not a
// number, and holds the result between smallest and largest.
TEST (WindowScale, FollowsTheFirstDesktopSettingThatIsANumber)
{
    // Other Xft lines placed around Xft.dpi, so the lookup must pick out that one line by its
    // exact name.
    const juce::String otherResources ("Xft.antialias:\t1\nXft.hinting:\t1\n");

    struct Case { const char* gdk; const char* qt; juce::String resources; double scale; };
    const Case cases[] = {
        { "", "", "", 1.0 },                                        // nothing set
        { "", "", "Xft.dpi:\t96\n", 1.0 },
        { "", "", "Xft.dpi:\t144\n", 1.5 },
        { "", "", otherResources + "Xft.dpi:\t192\nXft.rgba:\trgb\n", 2.0 },
        { "", "", "Xft.dpi: 120.0", 1.25 },
        { "", "", "Xft.dpis:\t192\nXft.dpi.x:\t192\n", 1.0 },       // other names
        { "", "", "Xft.dpi:\tlarge\n", 1.0 },
        { "2", "", "Xft.dpi:\t96\n", 2.0 },                          // GDK_SCALE first
        { "", "1.25", "Xft.dpi:\t192\n", 1.25 },                     // then QT_SCALE_FACTOR
        { "2", "1.25", "", 2.0 },
        { "abc", "1.5", "", 1.5 },                                   // not a number: passed over
        { "0", "", "Xft.dpi:\t144\n", 1.5 },
        { "-2", "1.2.3", "Xft.dpi:\t192\n", 2.0 },
        { "", "", "Xft.dpi:\t24\n", WindowScale::smallest },        // held to the range
        { "10", "", "", WindowScale::largest },
    };

    // The three inputs are given in this order: GDK_SCALE text, QT_SCALE_FACTOR text, X resources.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (WindowScale::desktopScale ({ c.gdk, c.qt, c.resources }), c.scale)
            << "GDK_SCALE '" << c.gdk << "', QT_SCALE_FACTOR '" << c.qt << "', resources '" << c.resources << "'";
}

// The option may be written "--scale 1.5" or "--scale=2", and both ends of the range (0.5 and 4)
// are accepted. With no option there is neither a scale nor an error. A bad value, or none at all,
// gives no scale and a message naming the option, the quoted value and both bounds.
TEST (WindowScale, CommandLineOptionTakesANumberInTheRangeOrSaysWhatIsWrong)
{
    // A null errorNames means no error may be reported; otherwise it is the quoted value the
    // message must show.
    struct Case { juce::StringArray arguments; std::optional<double> scale; const char* errorNames; };
    const Case cases[] = {
        { {}, std::nullopt, nullptr },
        { { "--other", "1.5" }, std::nullopt, nullptr },
        { { "--scale", "1.5" }, 1.5, nullptr },
        { { "--scale=2" }, 2.0, nullptr },
        { { "--verbose", "--scale", "0.5" }, 0.5, nullptr },
        { { "--scale", "4" }, 4.0, nullptr },
        { { "--scale" }, std::nullopt, "\"\"" },
        { { "--scale", "0.2" }, std::nullopt, "\"0.2\"" },
        { { "--scale", "5" }, std::nullopt, "\"5\"" },
        { { "--scale", "big" }, std::nullopt, "\"big\"" },
        { { "--scale=-1" }, std::nullopt, "\"-1\"" },
        { { "--scale", "150%" }, std::nullopt, "\"150%\"" },
    };

    for (const auto& c : cases)
    {
        const auto option = WindowScale::parseCommandLine (c.arguments);
        const auto shown = c.arguments.joinIntoString (" ");

        EXPECT_EQ (option.scale, c.scale) << shown;

        if (c.errorNames == nullptr)
        {
            EXPECT_TRUE (option.error.isEmpty()) << shown << ": " << option.error;
        }
        else
        {
            EXPECT_TRUE (option.error.contains ("--scale") && option.error.contains (c.errorNames)
                         && option.error.contains ("0.5") && option.error.contains ("4"))
                << shown << ": " << option.error;
        }
    }
}

TEST (WindowScale, WindowGoesDownInWholePercentsUntilItOpensWholeInTheWorkArea)
{
    // Window size at scale 1, without its frame.
    const juce::Point<int> units (1200, 724);
    // BorderSize takes top, left, bottom, right: a 36-pixel title bar, so the frame adds 12 to the
    // width and 42 to the height.
    const juce::BorderSize<int> frame (36, 6, 6, 6);

    // The expected scales trace the fitting. In 1280x720 the height limits it: 724 * 0.93 + 42 =
    // 715 fits, 0.94 gives 722. In 800x600 the width limits it: 1200 * 0.65 + 12 = 792 fits, 0.66
    // gives 804.
    struct Case { double wanted; juce::Rectangle<int> workArea; double scale; };
    const Case cases[] = {
        { 1.0, { 0, 0, 1600, 1000 }, 1.0 },
        { 2.0, { 0, 0, 3840, 2160 }, 2.0 },
        { 1.5, { 0, 0, 3840, 2160 }, 1.5 },
        { 1.0, { 0, 0, 1280, 720 }, 0.93 },            // (720 - 42) / 724 = 0.936
        { 2.0, { 0, 0, 1280, 720 }, 0.93 },
        { 1.5, { 0, 0, 1600, 1000 }, 1.32 },            // width and height both just over 1.32
        { 1.0, { 0, 32, 1920, 1048 }, 1.0 },            // a panel along the top
        { 1.0, { 1920, 0, 1280, 1024 }, 1.0 },          // the second of two screens
        { 0.75, { 0, 0, 1280, 720 }, 0.75 },            // already fits
        { 1.0, { 0, 0, 800, 600 }, 0.65 },
    };

    for (const auto& c : cases)
    {
        const auto scale = WindowScale::fitted (c.wanted, c.workArea, units, frame);
        const auto window = WindowScale::placed (scale, c.workArea, units, frame);
        const auto shown = juce::String (c.wanted) + " in " + c.workArea.toString();

        EXPECT_DOUBLE_EQ (scale, c.scale) << shown;
        // The window placed keeps the unit size times the scale, rounded to whole pixels.
        EXPECT_EQ (window.getWidth(), juce::roundToInt (units.x * scale)) << shown;
        EXPECT_EQ (window.getHeight(), juce::roundToInt (units.y * scale)) << shown;
        // The check is made on the window together with its frame, not on the client area alone.
        EXPECT_TRUE (c.workArea.contains (frame.addedTo (window))) << shown << ": " << window.toString();

        // Centred: as much room left as right, above as below (to a pixel).
        const auto withFrame = frame.addedTo (window);
        EXPECT_NEAR (withFrame.getX() - c.workArea.getX(), c.workArea.getRight() - withFrame.getRight(), 1) << shown;
        EXPECT_NEAR (withFrame.getY() - c.workArea.getY(), c.workArea.getBottom() - withFrame.getBottom(), 1) << shown;
    }
}

// At 400x300 the window cannot fit even at the smallest scale, so it is not centred. Its framed
// top-left goes to the work area's top-left, which keeps the title bar reachable.
TEST (WindowScale, OnAScreenTooSmallEvenAtTheSmallestScaleTheTitleBarStaysOnScreen)
{
    const juce::Point<int> units (1200, 724);
    const juce::BorderSize<int> frame (36, 6, 6, 6);
    const juce::Rectangle<int> workArea (100, 50, 400, 300);

    const auto scale = WindowScale::fitted (1.0, workArea, units, frame);
    const auto window = WindowScale::placed (scale, workArea, units, frame);

    EXPECT_DOUBLE_EQ (scale, WindowScale::smallest);
    EXPECT_EQ (frame.addedTo (window).getTopLeft(), workArea.getTopLeft());
}
