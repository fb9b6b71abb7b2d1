// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ParameterChange.h"

#include <iterator>

/** The instrument's parameter set. The names are the property names of the preset
    files. An id is a position: the floats come first (0..15), then the ints (16..31),
    then the bools (32..47); each kind ends with the engine's own records, which no
    preset stores. Ids follow one another, so inserting a name moves every later id
    and every count below with it. */
namespace ParameterIds
{
    inline constexpr int numOscillators = 3;
    inline constexpr int numSteps = 8;

    enum : int
    {
        // floats
        masterLevel = 0,
        oscLevel1,                          // oscillator k: oscLevel1 + k
        aAttack = oscLevel1 + numOscillators, aDecay, aSustain, aRelease,
        fAttack, fDecay, fSustain, fRelease,
        filterQ,
        filterDepth,
        arpeggiatorGate,
        deviceSampleRate,                   // the engine's own: the last float

        // ints
        octaveShift1,                       // oscillator k: octaveShift1 + k
        detuneAmount1 = octaveShift1 + numOscillators,   // detuneAmount1 + k
        oscWaveshape1 = detuneAmount1 + numOscillators,  // oscWaveshape1 + k
        filterType = oscWaveshape1 + numOscillators,
        arpeggiatorPattern,
        filterCutoff,
        arpeggiatorBPM,
        arpeggiatorResolution,
        arpeggiatorSwing,
        arpeggiatorVelocity,

        // bools
        oscEnabled1,                        // oscillator k: oscEnabled1 + k
        beatActive1 = oscEnabled1 + numOscillators,     // step s (0..7): beatActive1 + s
        arpeggiatorState = beatActive1 + numSteps,
        arpeggiatorLatchState,
        arpeggiatorVelocityState,
        arpeggiatorStopPending,             // the engine's own one-block requests:
        arpeggiatorUnlatchPending,          // the last two bools

        // in no collection
        voiceResetPending,
        // commands, whose value and kind are ignored
        resetRequest,                       // before a preset: channel 1's notes stop, the arpeggiator resets
        settleRequest                       // after one: every smoothed value takes its target at once
    };

    // How many records of each kind there are, and where each kind's ids begin.
    constexpr int firstIntId = octaveShift1;
    constexpr int firstBoolId = oscEnabled1;
    constexpr int numFloat = firstIntId;
    constexpr int numInt = firstBoolId - firstIntId;
    constexpr int numBool = voiceResetPending - firstBoolId;

    // How many of each kind a preset stores: all but the engine's own records, which
    // stand last in their kind. Code that walks the stored parameters goes from the
    // kind's first id up to these counts.
    constexpr int numStoredFloat = deviceSampleRate;
    constexpr int numStoredInt = numInt;
    constexpr int numStoredBool = arpeggiatorStopPending - firstBoolId;

    static_assert (deviceSampleRate == numFloat - 1,
                   "the device rate is the last float, after every stored one");
    static_assert (arpeggiatorUnlatchPending == firstBoolId + numBool - 1,
                   "the two one-block requests are the last bools, after every stored one");
}

/** What a parameter's values count in, for a host to show beside them. */
enum class ParameterUnit { none, seconds, hertz, beatsPerMinute, cents, octaves, percent };

/** The names of a choice's values, from its lowest value up: name i is value
    minValue + i. Empty for a parameter that is no choice. */
struct ChoiceLabels
{
    const char* const* names = nullptr;
    int count = 0;

    constexpr ChoiceLabels() = default;

    template <std::size_t N>
    constexpr ChoiceLabels (const char* const (&labels)[N]) : names (labels), count ((int) N) {}
};

namespace ParameterChoices
{
    inline constexpr const char* waveshapes[] = { "sine", "square", "saw", "noise" };
    inline constexpr const char* filterTypes[] = { "low-pass", "high-pass", "band-pass" };
    inline constexpr const char* patterns[] = { "Ascending", "Descending", "Random" };
}

/** One row of the parameter table: what a record of that kind is made from. The bounds
    are the ranges of the controls that show the parameters (the swing knob shows only
    0..100 of the engine's -100..100); the engine holds every value it is sent to them. */
struct FloatParameterRow
{
    const char* name; float minValue; float maxValue; float defaultValue; float targetWeight; float previousWeight;
    ParameterUnit unit = ParameterUnit::none;
};

struct IntParameterRow
{
    const char* name; int minValue; int maxValue; int defaultValue; float targetWeight; float previousWeight;
    ParameterUnit unit = ParameterUnit::none;
    ChoiceLabels choices {};
};

struct BoolParameterRow  { const char* name; bool defaultValue; };

/** Rows in id order: row i is float id i. */
inline constexpr FloatParameterRow floatParameterTable[] =
{
    { "masterLevel",      0.0f,  3.0f,        1.0f,        0.02f, 0.98f },
    { "oscLevel1",        0.0f,  1.0f / 3.0f, 1.0f / 6.0f, 0.01f, 0.99f },
    { "oscLevel2",        0.0f,  1.0f / 3.0f, 1.0f / 6.0f, 0.01f, 0.99f },
    { "oscLevel3",        0.0f,  1.0f / 3.0f, 1.0f / 6.0f, 0.01f, 0.99f },
    { "aAttack",          0.01f, 5.0f,        0.1f,        0.01f, 0.99f, ParameterUnit::seconds },
    { "aDecay",           0.01f, 5.0f,        0.1f,        0.01f, 0.99f, ParameterUnit::seconds },
    { "aSustain",         0.0f,  1.0f,        1.0f,        0.01f, 0.99f },
    { "aRelease",         0.01f, 5.0f,        0.1f,        0.01f, 0.99f, ParameterUnit::seconds },
    { "fAttack",          0.01f, 5.0f,        0.3f,        0.01f, 0.99f, ParameterUnit::seconds },
    { "fDecay",           0.01f, 5.0f,        0.3f,        0.01f, 0.99f, ParameterUnit::seconds },
    { "fSustain",         0.0f,  1.0f,        1.0f,        0.01f, 0.99f },
    { "fRelease",         0.01f, 5.0f,        0.1f,        0.01f, 0.99f, ParameterUnit::seconds },
    { "filterQ",          0.3f,  20.0f,       0.7f,        0.1f,  0.9f  },
    { "filterDepth",      -1.0f, 1.0f,        0.0f,        1.0f,  0.0f  },
    { "arpeggiatorGate",  0.0f,  1.0f,        0.5f,        0.5f,  0.5f  },
    { "deviceSampleRate", 1.0f,  1.0e7f,      44100.0f,    1.0f,  0.0f  },
};

/** Row i is int id firstIntId + i. */
inline constexpr IntParameterRow intParameterTable[] =
{
    { "octaveShift1",          -3,    3,     0, 1.0f,  0.0f,  ParameterUnit::octaves },
    { "octaveShift2",          -3,    3,     0, 1.0f,  0.0f,  ParameterUnit::octaves },
    { "octaveShift3",          -3,    3,     0, 1.0f,  0.0f,  ParameterUnit::octaves },
    { "detuneAmount1",       -120,  120,     0, 1.0f,  0.0f,  ParameterUnit::cents },
    { "detuneAmount2",       -120,  120,     0, 1.0f,  0.0f,  ParameterUnit::cents },
    { "detuneAmount3",       -120,  120,     0, 1.0f,  0.0f,  ParameterUnit::cents },
    { "oscWaveshape1",          0,    3,     0, 1.0f,  0.0f,  ParameterUnit::none, ParameterChoices::waveshapes },
    { "oscWaveshape2",          0,    3,     0, 1.0f,  0.0f,  ParameterUnit::none, ParameterChoices::waveshapes },
    { "oscWaveshape3",          0,    3,     0, 1.0f,  0.0f,  ParameterUnit::none, ParameterChoices::waveshapes },
    { "filterType",             0,    2,     0, 1.0f,  0.0f,  ParameterUnit::none, ParameterChoices::filterTypes },
    { "arpeggiatorPattern",     1,    3,     1, 1.0f,  0.0f,  ParameterUnit::none, ParameterChoices::patterns },
    { "filterCutoff",          20, 20000, 20000, 0.05f, 0.95f, ParameterUnit::hertz },
    { "arpeggiatorBPM",        20,  250,   120, 0.1f,  0.9f,  ParameterUnit::beatsPerMinute },
    { "arpeggiatorResolution",  4,   24,     8, 1.0f,  0.0f  },
    { "arpeggiatorSwing",    -100,  100,     0, 0.5f,  0.5f,  ParameterUnit::percent },
    { "arpeggiatorVelocity",    0,  127,   127, 0.5f,  0.5f  },
};

/** Row i is bool id firstBoolId + i. The last two are one-block requests, not settings. */
inline constexpr BoolParameterRow boolParameterTable[] =
{
    { "oscEnabled1", true }, { "oscEnabled2", true }, { "oscEnabled3", true },
    { "beatActive1", true }, { "beatActive2", true }, { "beatActive3", true }, { "beatActive4", true },
    { "beatActive5", true }, { "beatActive6", true }, { "beatActive7", true }, { "beatActive8", true },
    { "arpeggiatorState", false },
    { "arpeggiatorLatchState", false },
    { "arpeggiatorVelocityState", true },
    { "arpeggiatorStopPending", false },
    { "arpeggiatorUnlatchPending", false },
};

static_assert (std::size (floatParameterTable) == ParameterIds::numFloat
                   && std::size (intParameterTable) == ParameterIds::numInt
                   && std::size (boolParameterTable) == ParameterIds::numBool,
               "one row per id, in id order");

/** A group of a preset file: the stored values of one kind, each under its parameter's
    name, in id order. */
struct PresetGroup
{
    const char* name;
    ParameterKind kind;
    int firstId;
    int count;
};

inline constexpr PresetGroup presetGroups[] =
{
    { "FLOATS", floatKind,   ParameterIds::masterLevel, ParameterIds::numStoredFloat },
    { "INTS",   integerKind, ParameterIds::firstIntId,  ParameterIds::numStoredInt },
    { "BOOLS",  boolKind,    ParameterIds::firstBoolId, ParameterIds::numStoredBool },
};

/** What the rows say about a parameter, by its id. Everything that asks what a parameter
    is (its kind, name, group, choices, unit) asks here. */
namespace ParameterTable
{
    /** The kind of id's record; the ids past the bools (the engine's one-block and
        command messages) travel as bools. */
    constexpr ParameterKind kindOf (int id) noexcept
    {
        if (id < ParameterIds::firstIntId)
            return floatKind;

        return id < ParameterIds::firstBoolId ? integerKind : boolKind;
    }

    /** True for an id with a row: a float, int or bool record. */
    constexpr bool hasRow (int id) noexcept
    {
        return id >= 0 && id < ParameterIds::firstBoolId + ParameterIds::numBool;
    }

    /** The name of id's record, its property name in a preset file; null for an id with
        no row. */
    constexpr const char* nameOf (int id) noexcept
    {
        if (! hasRow (id))
            return nullptr;

        switch (kindOf (id))
        {
            case floatKind:   return floatParameterTable[id].name;
            case integerKind: return intParameterTable[id - ParameterIds::firstIntId].name;
            case boolKind:    break;
        }

        return boolParameterTable[id - ParameterIds::firstBoolId].name;
    }

    /** The group of a preset file that stores id, or null for an id no preset stores
        (the engine's own records, the requests). */
    constexpr const PresetGroup* groupOf (int id) noexcept
    {
        for (const auto& group : presetGroups)
            if (id >= group.firstId && id < group.firstId + group.count)
                return &group;

        return nullptr;
    }

    constexpr bool isStored (int id) noexcept { return groupOf (id) != nullptr; }

    /** True for the waveshape of an oscillator strip. */
    constexpr bool isWaveshape (int id) noexcept
    {
        return id >= ParameterIds::oscWaveshape1 && id < ParameterIds::oscWaveshape1 + ParameterIds::numOscillators;
    }

    /** The names of id's values when it is a choice (a waveshape, the filter type, the
        arpeggiator's pattern); none otherwise. */
    constexpr ChoiceLabels choicesOf (int id) noexcept
    {
        return kindOf (id) == integerKind ? intParameterTable[id - ParameterIds::firstIntId].choices : ChoiceLabels {};
    }

    constexpr ParameterUnit unitOf (int id) noexcept
    {
        if (! hasRow (id))
            return ParameterUnit::none;

        switch (kindOf (id))
        {
            case floatKind:   return floatParameterTable[id].unit;
            case integerKind: return intParameterTable[id - ParameterIds::firstIntId].unit;
            case boolKind:    break;
        }

        return ParameterUnit::none;
    }

    /** True when every choice names each value of its range once. */
    constexpr bool choicesCoverTheirRanges() noexcept
    {
        for (const auto& row : intParameterTable)
            if (row.choices.count != 0 && row.choices.count != row.maxValue - row.minValue + 1)
                return false;

        return true;
    }

    static_assert (choicesCoverTheirRanges(), "a choice names every value of its range, from the lowest up");
}
