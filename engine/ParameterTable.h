#pragma once

/** The instrument's parameter set. The names are the property names of the preset
    files; ids 0..15 are floats, 16..31 integers, 32..47 bools. */
namespace ParameterIds
{
    enum : int
    {
        masterLevel = 0,
        oscLevel1 = 1,              // oscLevel of oscillator k is 1 + k
        aAttack = 4, aDecay, aSustain, aRelease,
        fAttack = 8, fDecay, fSustain, fRelease,
        filterQ = 12,
        filterDepth = 13,
        arpeggiatorGate = 14,
        deviceSampleRate = 15,
        octaveShift1 = 16,          // 16 + k
        detuneAmount1 = 19,         // 19 + k
        oscWaveshape1 = 22,         // 22 + k
        filterType = 25,
        arpeggiatorPattern = 26,
        filterCutoff = 27,
        arpeggiatorBPM = 28,
        arpeggiatorResolution = 29,
        arpeggiatorSwing = 30,
        arpeggiatorVelocity = 31,
        oscEnabled1 = 32,           // 32 + k
        beatActive1 = 35,           // 34 + step number (1..8)
        arpeggiatorState = 43,
        arpeggiatorLatchState = 44,
        arpeggiatorVelocityState = 45,
        arpeggiatorStopPending = 46,
        arpeggiatorUnlatchPending = 47,
        voiceResetPending = 48,
        resetRequest = 49
    };

    // How many records of each kind there are, and where each kind's ids begin.
    constexpr int numFloat = 16;
    constexpr int numInt = 16;
    constexpr int numBool = 16;
    constexpr int firstIntId = numFloat;
    constexpr int firstBoolId = numFloat + numInt;

    // How many of each kind a preset stores: all but the engine's own records, which
    // stand last in their kind (the device rate; the two one-block requests). Code that
    // walks the stored parameters goes from the kind's first id up to these counts.
    constexpr int numStoredFloat = deviceSampleRate;
    constexpr int numStoredInt = numInt;
    constexpr int numStoredBool = arpeggiatorStopPending - firstBoolId;

    static_assert (octaveShift1 == firstIntId && oscEnabled1 == firstBoolId,
                   "each kind's ids follow the previous kind's");
    static_assert (deviceSampleRate == numFloat - 1,
                   "the device rate is the last float, after every stored one");
    static_assert (arpeggiatorUnlatchPending == firstBoolId + numBool - 1
                       && arpeggiatorStopPending == arpeggiatorUnlatchPending - 1,
                   "the two one-block requests are the last bools, after every stored one");
}

/** One row of the parameter table: what a record of that kind is made from. */
struct FloatParameterRow { const char* name; float defaultValue; float targetWeight; float previousWeight; };
struct IntParameterRow   { const char* name; int minValue; int maxValue; int defaultValue; float targetWeight; float previousWeight; };
struct BoolParameterRow  { const char* name; bool defaultValue; };

/** Rows in id order: row i is float id i. */
inline constexpr FloatParameterRow floatParameterTable[ParameterIds::numFloat] =
{
    { "masterLevel",     1.0f,        0.02f, 0.98f },
    { "oscLevel1",       1.0f / 6.0f, 0.01f, 0.99f },
    { "oscLevel2",       1.0f / 6.0f, 0.01f, 0.99f },
    { "oscLevel3",       1.0f / 6.0f, 0.01f, 0.99f },
    { "aAttack",         0.1f,        0.01f, 0.99f },
    { "aDecay",          0.1f,        0.01f, 0.99f },
    { "aSustain",        1.0f,        0.01f, 0.99f },
    { "aRelease",        0.1f,        0.01f, 0.99f },
    { "fAttack",         0.3f,        0.01f, 0.99f },
    { "fDecay",          0.3f,        0.01f, 0.99f },
    { "fSustain",        1.0f,        0.01f, 0.99f },
    { "fRelease",        0.1f,        0.01f, 0.99f },
    { "filterQ",         0.7f,        0.1f,  0.9f  },
    { "filterDepth",     0.0f,        1.0f,  0.0f  },
    { "arpeggiatorGate", 0.5f,        0.5f,  0.5f  },
    { "deviceSampleRate", 44100.0f,   1.0f,  0.0f  },
};

/** Row i is int id firstIntId + i. */
inline constexpr IntParameterRow intParameterTable[ParameterIds::numInt] =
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
inline constexpr BoolParameterRow boolParameterTable[ParameterIds::numBool] =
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
