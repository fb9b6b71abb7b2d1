// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FilterSection.h"

#include "SectionTestSupport.h"

using namespace sectiontest;

namespace
{
    // Settles start-up once the section exists, so tests start with nothing pending.
    struct FilterSectionTest : SectionFixture
    {
        FilterSectionTest() { settleStartUp(); }

        juce::Slider& slider (const char* name) { return control<juce::Slider> (section, name); }
        // Type buttons are numbered from 0. The cases below send 1 for HP and 2 for BP.
        juce::Button& type (int t)              { return control<juce::Button> (section, "filterType." + juce::String (t)); }

        FilterSection section { audio, presets };
    };
}

// ENV shows percent and sends a fraction: -37 becomes -0.37. The cutoff is sent as a whole number:
// 1234.4 becomes 1234.
TEST_F (FilterSectionTest, EachControlSendsItsParameter)
{
    struct Case { const char* what; std::function<void()> change; Queued expected; };
    const Case cases[] = {
        { "ENV in percent", [&] { slider ("filterDepth").setValue (-37, juce::sendNotificationSync); },   { "f:filterDepth=-0.37" } },
        { "cutoff",         [&] { slider ("filterCutoff").setValue (1234.4, juce::sendNotificationSync); }, { "i:filterCutoff=1234" } },
        { "Q",              [&] { slider ("filterQ").setValue (2.5, juce::sendNotificationSync); },        { "f:filterQ=2.5" } },
        { "HP",             [&] { type (1).setToggleState (true, juce::sendNotification); },               { "i:filterType=1" } },
        { "BP",             [&] { type (2).setToggleState (true, juce::sendNotification); },               { "i:filterType=2" } },
    };

    for (auto& c : cases)
    {
        c.change();
        EXPECT_EQ (takeQueued (audio), c.expected) << c.what;
    }

    // Clicking the lit type again sends it again, and nothing else changes.
    type (2).triggerClick();
    EXPECT_EQ (queuedAfterMessages(), Queued { "i:filterType=2" });
    EXPECT_TRUE (type (2).getToggleState());
}

TEST_F (FilterSectionTest, HalfTheCutoffTravelSpansTwentyTo5015Hz)
{
    // The cutoff slider is skewed so that its middle lands within half a hertz of 5015.
    EXPECT_NEAR (slider ("filterCutoff").proportionOfLengthToValue (0.5), 5015.0, 0.5);
}

TEST_F (FilterSectionTest, PresetMovesTypeButtonsSilentlyAndSlidersSendAgainClamped)
{
    // The type comes from the integers, and the boolean of the same name does not count. Q's 50 is
    // held to 20, and depth's fraction 0.25 shows as 25 percent.
    section.shouldUpdate (makePreset ({ { "filterQ", 50.0 }, { "filterDepth", 0.25 } },
                                      { { "filterType", 2 }, { "filterCutoff", 440 } },
                                      { { "filterType", 1 } }));

    EXPECT_TRUE (type (2).getToggleState());
    EXPECT_FALSE (type (0).getToggleState());
    EXPECT_EQ (takeQueued (audio), Queued {}); // the preset store has sent the type
    EXPECT_EQ (queuedAfterMessages(), (Queued { "f:filterQ=20", "f:filterDepth=0.25", "i:filterCutoff=440" }));
    EXPECT_DOUBLE_EQ (slider ("filterDepth").getValue(), 25.0);
}

TEST_F (FilterSectionTest, PresetWithoutItsNamesLeavesControlsAloneAndATypeOutOfRangeLightsTheNearest)
{
    // The type buttons show what the engine is sent, the type held to its range.
    const std::pair<juce::ValueTree, int> cases[] = {
        { makePreset ({}, {}, {}, false, false, false), 0 },
        { makePreset ({ { "fSustain", 0.5 } }, { { "filterType", 3 } }, { { "filterCutoff", 30 } }), 2 },
        { makePreset ({}, { { "filterType", -1 } }, {}), 0 },
    };

    // None of these presets holds a filter float or integer but the type, so no slider sends. A
    // type of 3 lights 2 and -1 lights 0.
    for (auto& [preset, lit] : cases)
    {
        section.shouldUpdate (preset);
        EXPECT_EQ (queuedAfterMessages(), Queued {});
        EXPECT_TRUE (type (lit).getToggleState()) << lit;
    }

    // The sliders keep their start-up values, since cutoff appeared only among the booleans.
    EXPECT_DOUBLE_EQ (slider ("filterCutoff").getValue(), 20000.0);
    EXPECT_DOUBLE_EQ (slider ("filterQ").getValue(), 0.7);
}

TEST_F (FilterSectionTest, LaysOutItsControlsFromItsSize)
{
    // Three type buttons 47 tall with gaps of 20 sit at y 20, 87 and 154. Cutoff and Q are 70 wide
    // with a gap of 20, so Q ends at 280 = 300 - 20.
    section.setSize (300, 290); // its size in the 1200 x 700 window

    const std::pair<const char*, juce::Rectangle<int>> expected[] = {
        { "filterType.0", { 20, 20, 40, 47 } },
        { "filterType.1", { 20, 87, 40, 47 } },
        { "filterType.2", { 20, 154, 40, 47 } },
        { "filterDepth",  { 20, 226, 40, 37 } },
        { "filterCutoff", { 120, 20, 70, 250 } },
        { "filterQ",      { 210, 20, 70, 250 } },
    };

    for (auto& [name, bounds] : expected)
        EXPECT_EQ (section.findChildWithID (name)->getBounds(), bounds) << name;
}
