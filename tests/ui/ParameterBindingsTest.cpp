#include "ui/ParameterBindings.h"

#include "SectionTestSupport.h"

using namespace sectiontest;

TEST (ParameterBindings, ControlValuesBecomeMessagesOfTheParametersKind)
{
    juce::Slider slider;
    // The names as the preset files spell them, and the ids and kinds the engine reads.
    struct Case { int id; double scale; double controlValue; const char* name; int expectedId; ParameterKind kind; std::string value; };
    const Case cases[] = {
        { ParameterIds::detuneAmount1, 1.0,   -2.7,   "detuneAmount1", 19, integerKind, "-2" },  // truncated toward zero
        { ParameterIds::filterCutoff,  1.0,   999.99, "filterCutoff",  27, integerKind, "999" },
        { ParameterIds::filterDepth,   100.0, -37.0,  "filterDepth",   13, floatKind,   "-0.37" }, // shown in percent
        { ParameterIds::fSustain,      100.0, 50.0,   "fSustain",      10, floatKind,   "0.5" },
        { ParameterIds::oscLevel1,     1.0,   0.17,   "oscLevel1",     1,  floatKind,   "0.17" },
        { ParameterIds::masterLevel,   1.0,   2.5,    "masterLevel",   0,  floatKind,   "2.5" },
        { ParameterIds::octaveShift1,  1.0,   -3.0,   "octaveShift1",  16, integerKind, "-3" },
        { ParameterIds::oscEnabled1,   1.0,   0.0,    "oscEnabled1",   32, boolKind,    "0" },
        { ParameterIds::beatActive1,   1.0,   1.0,    "beatActive1",   35, boolKind,    "1" },
        { ParameterIds::arpeggiatorVelocityState, 1.0, 1.0, "arpeggiatorVelocityState", 45, boolKind, "1" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ParameterBindings::Binding row { &slider, c.id, c.scale };
        EXPECT_EQ (row.name.toString(), juce::String (c.name));
        EXPECT_EQ (row.kind, c.kind);

        const auto change = ParameterBindings::makeChange (row, c.controlValue);
        EXPECT_EQ (change.id, c.expectedId);
        EXPECT_EQ (change.kind, c.kind);
        const auto text = describe (change);
        EXPECT_EQ (text.substr (text.find ('=') + 1), c.value);
    }
}
