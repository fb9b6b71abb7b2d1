// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstring>

/** How the four value bytes of a ParameterChange are to be read. */
enum ParameterKind : int32_t
{
    integerKind = 0,
    floatKind = 1,
    boolKind = 2
};

/** One message of the parameter queues: 12 bytes, copied whole into and out of a slot. */
struct ParameterChange
{
    int32_t id = 0;
    uint8_t value[4] = {};
    int32_t kind = integerKind;

    static ParameterChange forInt (int32_t id, int32_t v)    { return make (id, &v, integerKind); }
    static ParameterChange forFloat (int32_t id, float v)    { return make (id, &v, floatKind); }
    static ParameterChange forBool (int32_t id, bool v)
    {
        const uint8_t flag[4] = { uint8_t (v ? 1 : 0), 0, 0, 0 };
        return make (id, flag, boolKind);
    }

    int32_t intValue() const    { int32_t v; std::memcpy (&v, value, sizeof v); return v; }
    float floatValue() const    { float v; std::memcpy (&v, value, sizeof v); return v; }
    /** Only the first byte counts; the other three are ignored. */
    bool boolValue() const      { return value[0] != 0; }

private:
    static ParameterChange make (int32_t id, const void* bytes, int32_t kind)
    {
        ParameterChange c;
        c.id = id;
        std::memcpy (c.value, bytes, sizeof c.value);
        c.kind = kind;
        return c;
    }
};

static_assert (sizeof (ParameterChange) == 12, "queue slots hold exactly 12 bytes");
