// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowScale.h"

#include <cmath>

std::optional<double> WindowScale::positiveNumber (const juce::String& text)
{
    const auto trimmed = text.trim();

    // Only digits and at most one dot pass, so signs, exponents, commas and "1.2.3" are refused
    // rather than read partly by getDoubleValue.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.") || trimmed.indexOfChar ('.') != trimmed.lastIndexOfChar ('.'))
        return std::nullopt;

    const double value = trimmed.getDoubleValue();
    // A lone "." or "0" reads as 0 and is refused here.
    return value > 0.0 && std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}

double WindowScale::xftDpi (const juce::String& xResources)
{
    for (const auto& line : juce::StringArray::fromLines (xResources))
    {
        const auto name = line.upToFirstOccurrenceOf (":", false, false).trim();

        // Comparing the whole trimmed name passes over lines such as "Xft.dpiX: 1". The first
        // Xft.dpi line decides, and a bad value there gives 0 without trying later lines.
        if (name == "Xft.dpi" && line.containsChar (':'))
            return positiveNumber (line.fromFirstOccurrenceOf (":", false, false)).value_or (0.0);
    }

    return 0.0;
}

double WindowScale::desktopScale (const DesktopSettings& settings)
{
    auto scale = positiveNumber (settings.gdkScale);

    if (! scale)
        scale = positiveNumber (settings.qtScaleFactor);

    if (! scale)
        if (const double dpi = xftDpi (settings.xResources); dpi > 0.0)
            scale = dpi / dpiAtOne;

    // A GDK_SCALE of 8 ends at 4.0, and nothing usable gives 1.0.
    return juce::jlimit (smallest, largest, scale.value_or (1.0));
}

WindowScale::Option WindowScale::parseCommandLine (const juce::StringArray& arguments)
{
    const juce::String name ("--scale");

    for (int i = 0; i < arguments.size(); ++i)
    {
        juce::String value;

        if (arguments[i] == name)
            value = arguments[i + 1];   // empty past the end
        else if (arguments[i].startsWith (name + "="))
            value = arguments[i].fromFirstOccurrenceOf ("=", false, false);
        else
            continue;

        const auto scale = positiveNumber (value);

        // Only the first --scale counts. Unlike desktopScale, a value out of range is refused, not
        // clamped.
        if (! scale || *scale < smallest || *scale > largest)
            return { std::nullopt, "--scale takes a number from " + juce::String (smallest) + " to "
                                       + juce::String (largest) + " (1.5 is 150 %), not \"" + value + "\"" };

        return { scale, {} };
    }

    return {};
}

double WindowScale::fitted (double wanted, juce::Rectangle<int> workArea,
                            juce::Point<int> units, juce::BorderSize<int> frame)
{
    const double roomX = workArea.getWidth() - frame.getLeftAndRight();
    const double roomY = workArea.getHeight() - frame.getTopAndBottom();
    // Work area 1920 x 1040, frame 6 on each side with a 36 top, units 1200 x 700: roomX 1908 /
    // 1200 = 1.59, roomY 998 / 700 ≈ 1.4257, so a wanted 2 becomes floor(142.57) / 100 = 1.42.
    const double fits = std::min (roomX / units.x, roomY / units.y);

    if (wanted <= fits)
        return wanted;

    // Whole percentages, so a window made smaller has a plain size.
    return std::max (smallest, std::floor (fits * 100.0) / 100.0);
}

juce::Rectangle<int> WindowScale::placed (double scale, juce::Rectangle<int> workArea,
                                          juce::Point<int> units, juce::BorderSize<int> frame)
{
    const auto width = juce::roundToInt (units.x * scale);
    const auto height = juce::roundToInt (units.y * scale);
    const auto spareX = workArea.getWidth() - frame.getLeftAndRight() - width;
    const auto spareY = workArea.getHeight() - frame.getTopAndBottom() - height;

    // A window larger than the room has negative spare, clamped to 0, so it starts at the work
    // area's top left plus the frame.
    return { workArea.getX() + frame.getLeft() + std::max (0, spareX / 2),
             workArea.getY() + frame.getTop() + std::max (0, spareY / 2),
             width, height };
}
