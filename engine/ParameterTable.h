#pragma once

#include <iterator>

/** The instrument's parameter set. The names are the property names of the preset
    files. An id is a position: the floats come first (0..15), then the ints (16..31),
    then the bools (32..47); each kind ends with the engine's own records, which no
    preset stores. Ids follow one another, so inserting a name moves every later id
    and every count below with it. */
namespace ParameterIds
{
    enum : int
    {
        // floats
        masterLevel = 0,
        oscLevel1,                          // oscillator k: oscLevel1 + k
        aAttack = oscLevel1 + 3, aDecay, aSustain, aRelease,
        fAttack, fDecay, fSustain, fRelease,
        filterQ,
        filterDepth,
        arpeggiatorGate,
        deviceSampleRate,                   // the engine's own: the last float

        // ints
        octaveShift1,                       // oscillator k: octaveShift1 + k
        detuneAmount1 = octaveShift1 + 3,   // detuneAmount1 + k
        oscWaveshape1 = detuneAmount1 + 3,  // oscWaveshape1 + k
        filterType = oscWaveshape1 + 3,
        arpeggiatorPattern,
        filterCutoff,
        arpeggiatorBPM,
        arpeggiatorResolution,
        arpeggiatorSwing,
        arpeggiatorVelocity,

        // bools
        oscEnabled1,                        // oscillator k: oscEnabled1 + k
        beatActive1 = oscEnabled1 + 3,      // step s (0..7): beatActive1 + s
        arpeggiatorState = beatActive1 + 8,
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

/** The group of a preset file that holds the stored values of each kind. */
namespace PresetGroups
{
    inline constexpr const char* floats = "FLOATS";
    inline constexpr const char* ints = "INTS";
    inline constexpr const char* bools = "BOOLS";
}

/** One row of the parameter table: what a record of that kind is made from. The bounds
    are the ranges of the controls that show the parameters (the swing knob shows only
    0..100 of the engine's -100..100); the engine holds every value it is sent to them. */
struct FloatParameterRow { const char* name; float minValue; float maxValue; float defaultValue; float targetWeight; float previousWeight; };
struct IntParameterRow   { const char* name; int minValue; int maxValue; int defaultValue; float targetWeight; float previousWeight; };
struct BoolParameterRow  { const char* name; bool defaultValue; };

/** Rows in id order: row i is float id i. */
inline constexpr FloatParameterRow floatParameterTable[] =
{
    { "masterLevel",      0.0f,  3.0f,        1.0f,        0.02f, 0.98f },
    { "oscLevel1",        0.0f,  1.0f / 3.0f, 1.0f / 6.0f, 0.01f, 0.99f },
    { "oscLevel2",        0.0f,  1.0f / 3.0f, 1.0f / 6.0f, 0.01f, 0.99f },
    { "oscLevel3",        0.0f,  1.0f / 3.0f, 1.0f / 6.0f, 0.01f, 0.99f },
    { "aAttack",          0.01f, 5.0f,        0.1f,        0.01f, 0.99f },
    { "aDecay",           0.01f, 5.0f,        0.1f,        0.01f, 0.99f },
    { "aSustain",         0.0f,  1.0f,        1.0f,        0.01f, 0.99f },
    { "aRelease",         0.01f, 5.0f,        0.1f,        0.01f, 0.99f },
    { "fAttack",          0.01f, 5.0f,        0.3f,        0.01f, 0.99f },
    { "fDecay",           0.01f, 5.0f,        0.3f,        0.01f, 0.99f },
    { "fSustain",         0.0f,  1.0f,        1.0f,        0.01f, 0.99f },
    { "fRelease",         0.01f, 5.0f,        0.1f,        0.01f, 0.99f },
    { "filterQ",          0.3f,  20.0f,       0.7f,        0.1f,  0.9f  },
    { "filterDepth",      -1.0f, 1.0f,        0.0f,        1.0f,  0.0f  },
    { "arpeggiatorGate",  0.0f,  1.0f,        0.5f,        0.5f,  0.5f  },
    { "deviceSampleRate", 1.0f,  1.0e7f,      44100.0f,    1.0f,  0.0f  },
};

/** Row i is int id firstIntId + i. */
inline constexpr IntParameterRow intParameterTable[] =
{
    { "octaveShift1",          -3,    3,     0, 1.0f,  0.0f  },
    { "octaveShift2",          -3,    3,     0, 1.0f,  0.0f  },
    { "octaveShift3",          -3,    3,     0, 1.0f,  0.0f  },
    { "detuneAmount1",       -120,  120,     0, 1.0f,  0.0f  },
    { "detuneAmount2",       -120,  120,     0, 1.0f,  0.0f  },
    { "detuneAmount3",       -120,  120,     0, 1.0f,  0.0f  },
    { "oscWaveshape1",          0,    3,     0, 1.0f,  0.0f  },
    { "oscWaveshape2",          0,    3,     0, 1.0f,  0.0f  },
    { "oscWaveshape3",          0,    3,     0, 1.0f,  0.0f  },
    { "filterType",             0,    2,     0, 1.0f,  0.0f  },
    { "arpeggiatorPattern",     1,    3,     1, 1.0f,  0.0f  },
    { "filterCutoff",          20, 20000, 20000, 0.05f, 0.95f },
    { "arpeggiatorBPM",        20,  250,   120, 0.1f,  0.9f  },
    { "arpeggiatorResolution",  4,   24,     8, 1.0f,  0.0f  },
    { "arpeggiatorSwing",    -100,  100,     0, 0.5f,  0.5f  },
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
