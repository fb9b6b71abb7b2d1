#include "ui/ParameterBindings.h"

#include "SectionTestSupport.h"

using namespace sectiontest;

TEST (ParameterBindings, ControlValuesBecomeMessagesOfTheParametersKind)
{
    juce::Slider slider;
    struct Case { int id; double scale; double controlValue; std::string expected; };
    const Case cases[] = {
        { ParameterIds::detuneAmount1, 1.0,   -2.7,   "i:detuneAmount1=-2" },  // truncated toward zero
        { ParameterIds::filterCutoff,  1.0,   999.99, "i:filterCutoff=999" },
        { ParameterIds::filterDepth,   100.0, -37.0,  "f:filterDepth=-0.37" }, // shown in percent
        { ParameterIds::fSustain,      100.0, 50.0,   "f:fSustain=0.5" },
        { ParameterIds::oscLevel1,     1.0,   0.17,   "f:oscLevel1=0.17" },
        { ParameterIds::oscEnabled1,   1.0,   0.0,    "b:oscEnabled1=0" },
        { ParameterIds::beatActive1,   1.0,   1.0,    "b:beatActive1=1" },
    };

    for (auto& c : cases)
    {
        const ParameterBindings::Binding row { &slider, c.id, c.scale };
        EXPECT_EQ (describe (ParameterBindings::makeChange (row, c.controlValue)), c.expected);
        EXPECT_EQ (row.name.toString(), parameterName (c.id));
    }
}
