// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

/** An on/off setting or a one-block request flag; read as it stands, never smoothed. */
struct BoolParameter
{
    BoolParameter (int parameterId, bool defaultVal)
        : defaultValue (defaultVal), value (defaultVal), id (parameterId) {}

    bool currentValue() const { return value.load (std::memory_order_relaxed); }
    void set (bool v)         { value.store (v, std::memory_order_relaxed); }

    const bool defaultValue;
    std::atomic<bool> value;
    const int id;
};
