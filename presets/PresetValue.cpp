// SPDX-License-Identifier: GPL-3.0-or-later
#include "PresetValue.h"

#include "engine/ParameterTable.h"

#include <cmath>
#include <limits>

namespace
{
    juce::String trimmedText (const juce::var& value)
    {
        return value.toString().trim();
    }

    bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

    /** Text that is a decimal with optional sign, fraction and exponent, and nothing
        else, read as a double; nothing for any other text. */
    std::optional<double> readDecimal (const juce::String& text)
    {
        auto p = text.getCharPointer();

        if (*p == '+' || *p == '-')
            ++p;

        int mantissaDigits = 0;
        bool mantissaIsZero = true;

        for (bool inFraction = false;; ++p)
        {
            if (isDigit (*p))
            {
                ++mantissaDigits;
                mantissaIsZero = mantissaIsZero && *p == '0';
            }
            else if (*p == '.' && ! inFraction)
            {
                inFraction = true;
            }
            else
            {
                break;
            }
        }

        if (mantissaDigits == 0)
            return std::nullopt;

        bool negativeExponent = false;
        int exponentDigits = 0, significantExponentDigits = 0;

        if (*p == 'e' || *p == 'E')
        {
            ++p;
            negativeExponent = *p == '-';

            if (*p == '+' || *p == '-')
                ++p;

            for (; isDigit (*p); ++p)
            {
                ++exponentDigits;

                if (significantExponentDigits > 0 || *p != '0')
                    ++significantExponentDigits;
            }

            if (exponentDigits == 0)
                return std::nullopt;
        }

        if (! p.isEmpty())
            return std::nullopt;

        // The framework's reader keeps the exponent in an int, which overflows on an
        // absurdly long one; such a number is zero or beyond any double anyway.
        if (significantExponentDigits > 4)
            return mantissaIsZero || negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();

        return text.getDoubleValue();   // the framework's reading, as the files have always been read
    }

    /** A whole decimal number, saturated to the int range; nothing for any other text. */
    std::optional<int> readWholeNumber (const juce::String& text)
    {
        auto p = text.getCharPointer();
        const bool negative = *p == '-';

        if (*p == '+' || *p == '-')
            ++p;

        if (! isDigit (*p))
            return std::nullopt;

        constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int>::max() + 1;
        juce::int64 magnitude = 0;

        for (; isDigit (*p); ++p)
            magnitude = juce::jmin (limit, magnitude * 10 + (*p - '0'));

        if (! p.isEmpty())
            return std::nullopt;

        const auto signedValue = negative ? -magnitude : magnitude;
        return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                                   (juce::int64) std::numeric_limits<int>::max(), signedValue);
    }

    bool isNumberVar (const juce::var& value)
    {
        return value.isInt() || value.isInt64() || value.isDouble() || value.isBool();
    }
}

//==============================================================================
std::optional<double> PresetValue::readFloat (const juce::var& value)
{
    double number = 0.0;

    if (value.isString())
    {
        const auto decimal = readDecimal (trimmedText (value));

        if (! decimal.has_value())
            return std::nullopt;

        number = *decimal;
    }
    else if (isNumberVar (value))
    {
        number = (double) value;
    }
    else
    {
        return std::nullopt;
    }

    if (! std::isfinite (number))
        return std::nullopt;

    return number;
}

std::optional<int> PresetValue::readInt (const juce::var& value)
{
    if (value.isString())
        return readWholeNumber (trimmedText (value));

    if (value.isInt() || value.isBool())
        return (int) value;

    if (value.isInt64())
        return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                                   (juce::int64) std::numeric_limits<int>::max(), (juce::int64) value);

    if (value.isDouble() && std::isfinite ((double) value))
        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(),
                                   (double) std::numeric_limits<int>::max(), (double) value);

    return std::nullopt;
}

std::optional<bool> PresetValue::readBool (const juce::var& value)
{
    if (! value.isString())
    {
        if (isNumberVar (value))
            return (bool) value;

        return std::nullopt;
    }

    const auto text = trimmedText (value);

    if (const auto whole = readWholeNumber (text))
        return *whole != 0;

    for (auto* word : { "true", "yes" })
        if (text.equalsIgnoreCase (word))
            return true;

    for (auto* word : { "false", "no" })
        if (text.equalsIgnoreCase (word))
            return false;

    return std::nullopt;
}

//==============================================================================
float PresetValue::floatToSend (int id, const juce::var& value)
{
    if (! juce::isPositiveAndBelow (id, ParameterIds::numStoredFloat))
        return 0.0f;

    const auto number = readFloat (value);

    if (! number.has_value())
        return floatParameterTable[id].defaultValue;

    // Clamped as a double, so a number beyond the float range ends at the control's
    // end rather than at infinity.
    const auto& row = floatParameterTable[id];
    return (float) juce::jlimit ((double) row.minValue, (double) row.maxValue, *number);
}

int PresetValue::intToSend (int id, const juce::var& value)
{
    const int row = id - ParameterIds::octaveShift1;

    if (! juce::isPositiveAndBelow (row, ParameterIds::numInt))
        return 0;

    const auto number = readInt (value);
    const auto& parameter = intParameterTable[row];

    if (! number.has_value())
        return parameter.defaultValue;

    // The engine's bounds are the controls' ranges, except that the swing knob shows only
    // 0..100 while the engine plays -100..100; negative swing stays, as stored files use it.
    return juce::jlimit (parameter.minValue, parameter.maxValue, *number);
}

bool PresetValue::boolToSend (int id, const juce::var& value)
{
    const int row = id - ParameterIds::oscEnabled1;

    if (! juce::isPositiveAndBelow (row, ParameterIds::numBool))
        return false;

    return readBool (value).value_or (boolParameterTable[row].defaultValue);
}
