// SPDX-License-Identifier: GPL-3.0-or-later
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

TEST (ParameterBindings, ShowMovesControlsSilentlyAndReadsThemBackInTheParametersUnits)
{
    // A quiet table, as a plug-in's editor has: controls take their defaults without
    // sending, and a value shown from outside goes out to no one either.
    Audio audio;
    juce::Slider depth, level;
    juce::ComboBox pattern;
    juce::ToggleButton onOff, lowPass, highPass, bandPass;
    const ParameterBindings bindings (audio, {
        { &depth,   ParameterIds::filterDepth, 100.0 },
        { &level,   ParameterIds::oscLevel1 },
        { &pattern, ParameterIds::arpeggiatorPattern },
        { ParameterBindings::Choice { { &lowPass, &highPass, &bandPass } }, ParameterIds::filterType },
        { &onOff,   ParameterIds::oscEnabled1 } }, ParameterBindings::Start::quiet);
    bindings.setRangeAndDefault (depth, 1.0);
    bindings.setRangeAndDefault (level, 0.01);
    bindings.setItemsAndDefault (pattern);

    // The pattern box's items are the table's names, with the values as their ids.
    ASSERT_EQ (pattern.getNumItems(), 3);
    EXPECT_EQ (pattern.getItemText (2), "Random");
    EXPECT_EQ (pattern.getItemId (2), 3);
    EXPECT_EQ (pattern.getSelectedId(), 1);

    // No button of the choice lit yet: it shows no value.
    EXPECT_FALSE (bindings.shownValue (ParameterIds::filterType).has_value());

    struct Case { int id; double value; double readBack; const char* what; };
    const Case cases[] = {
        { ParameterIds::filterDepth,        -0.37,       -0.37, "shown in percent, read back as a fraction" },
        { ParameterIds::oscLevel1,          1.0 / 6.0,   0.17,  "a knob shows what its step allows" },
        { ParameterIds::arpeggiatorPattern, 3.0,         3.0,   "the box's item" },
        { ParameterIds::filterType,         2.0,         2.0,   "the choice's button" },
        { ParameterIds::oscEnabled1,        0.0,         0.0,   "a switch" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_TRUE (bindings.show (c.id, c.value));
        ASSERT_TRUE (bindings.shownValue (c.id).has_value());
        EXPECT_NEAR (*bindings.shownValue (c.id), c.readBack, 1.0e-9);
    }

    EXPECT_DOUBLE_EQ (depth.getValue(), -37.0);
    EXPECT_TRUE (bandPass.getToggleState());
    EXPECT_FALSE (lowPass.getToggleState());

    // A parameter of another table is not this one's to show.
    EXPECT_FALSE (bindings.show (ParameterIds::filterQ, 1.0));
    EXPECT_FALSE (bindings.shownValue (ParameterIds::filterQ).has_value());

    pumpMessages();
    EXPECT_EQ (takeQueued (audio), Queued {});
}
