// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ParameterTable.h"

#include <array>

/** One value for each parameter a preset stores, in id order within each kind: what a
    preset holds once it is read, and what the engine's records hold when one is written. */
struct StoredParameterValues
{
    std::array<float, ParameterIds::numStoredFloat> floats {};
    std::array<int, ParameterIds::numStoredInt> ints {};
    std::array<bool, ParameterIds::numStoredBool> bools {};

    /** Every parameter at its default. */
    static StoredParameterValues defaults() noexcept
    {
        StoredParameterValues values;

        for (int i = 0; i < ParameterIds::numStoredFloat; ++i)
            values.floats[(size_t) i] = floatParameterTable[i].defaultValue;

        for (int i = 0; i < ParameterIds::numStoredInt; ++i)
            values.ints[(size_t) i] = intParameterTable[i].defaultValue;

        for (int i = 0; i < ParameterIds::numStoredBool; ++i)
            values.bools[(size_t) i] = boolParameterTable[i].defaultValue;

        return values;
    }

    static bool isStored (int id) noexcept { return ParameterTable::isStored (id); }

    /** Stored parameter `id` as one number: an int as itself, a bool as 1 or 0; 0 for an
        id no preset stores. */
    float valueOf (int id) const noexcept
    {
        if (! isStored (id))
            return 0.0f;

        if (id < ParameterIds::firstIntId)
            return floats[(size_t) id];

        if (id < ParameterIds::firstBoolId)
            return (float) ints[(size_t) (id - ParameterIds::firstIntId)];

        return bools[(size_t) (id - ParameterIds::firstBoolId)] ? 1.0f : 0.0f;
    }

    /** Sets stored parameter `id` from one number: an int truncated, a bool on from 0.5.
        An id no preset stores changes nothing. */
    void set (int id, float value) noexcept
    {
        if (! isStored (id))
            return;

        if (id < ParameterIds::firstIntId)
            floats[(size_t) id] = value;
        else if (id < ParameterIds::firstBoolId)
            ints[(size_t) (id - ParameterIds::firstIntId)] = (int) value;
        else
            bools[(size_t) (id - ParameterIds::firstBoolId)] = value >= 0.5f;
    }
};
