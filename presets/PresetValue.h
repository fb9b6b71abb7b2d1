// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** What a preset value is, and what the engine is sent for it.

    The one place that decides what counts as a number in a preset: PresetReader asks
    here for the program, the render tool and the plug-in alike. A value is text when
    read from a file, a number when set during the run. Text is a number of its kind only when all of it is:
    - float: decimal, with optional sign, fraction and exponent ("0.5", "-1", "1e-05");
    - int: whole decimal ("120", "-3"); "1e9", "0x10" and "12.5" are not;
    - bool: a whole number (not zero is true) or true, false, yes, no in any case.
    Surrounding white space is allowed. "nan", "inf" and words are not numbers.

    A preset may hold any number, so every value sent is first clamped to the range of
    the control that shows the parameter: the engine never plays what the panel would
    refuse, and in the render tool, which has no panel, nothing corrects it later. */
class PresetValue
{
public:
    /** The value as a float parameter reads it; nothing when it is no finite number. */
    static std::optional<double> readFloat (const juce::var& value);

    /** The value as an int parameter reads it, held to the int range; nothing when it
        is no whole number. */
    static std::optional<int> readInt (const juce::var& value);

    /** The value as a bool parameter reads it; nothing when it is neither a whole number
        nor one of the words. */
    static std::optional<bool> readBool (const juce::var& value);

    /** What the engine is sent for float parameter `id` (0..14) from a preset value: a
        value that is missing (void) or not a number gives the parameter's default; a
        number is held to the control's range. */
    static float floatToSend (int id, const juce::var& value);

    /** As floatToSend, for int parameter `id` (16..31). */
    static int intToSend (int id, const juce::var& value);

    /** As floatToSend, for bool parameter `id` (32..45). */
    static bool boolToSend (int id, const juce::var& value);
};
