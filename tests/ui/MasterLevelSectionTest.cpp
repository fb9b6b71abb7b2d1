// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MasterLevelSection.h"

#include "SectionTestSupport.h"

using namespace sectiontest;

namespace
{
    struct MasterLevelSectionTest : SectionFixture
    {
        MasterLevelSectionTest() { settleStartUp(); }

        juce::Slider& knob() { return control<juce::Slider> (section, "masterLevel"); }

        MasterLevelSection section { audio, presets };
    };
}

TEST_F (MasterLevelSectionTest, KnobSendsTheLevelSnappedToItsStep)
{
    const std::pair<double, std::string> cases[] = { { 2.5, "f:masterLevel=2.5" }, { 0.004, "f:masterLevel=0" },
                                                     { 1.236, "f:masterLevel=1.24" }, { 9.0, "f:masterLevel=3" } };
    for (auto& [value, expected] : cases)
    {
        knob().setValue (value, juce::sendNotificationSync);
        EXPECT_EQ (takeQueued (audio), Queued { expected }) << value;
    }
}

TEST_F (MasterLevelSectionTest, PresetSetsTheKnobWhichSendsAgainClamped)
{
    const std::pair<juce::var, Queued> cases[] = {
        { 0.5, { "f:masterLevel=0.5" } },
        { 0.5, {} },                         // already there: nothing moves, nothing is sent
        { "7", { "f:masterLevel=3" } },      // text, as a preset file holds it, out of range
        { "nan", { "f:masterLevel=1" } },    // not a number: the default, as the engine is sent
        { "7", { "f:masterLevel=3" } },
        { "loud", { "f:masterLevel=1" } },   // a word: the default too, not silence
    };

    for (auto& [value, expected] : cases)
    {
        section.shouldUpdate (makePreset ({ { "masterLevel", value } }, {}, {}));
        EXPECT_EQ (queuedAfterMessages(), expected) << value.toString();
    }

    section.shouldUpdate (makePreset ({ { "oscLevel1", 0.1 } }, { { "masterLevel", 1 } }, { { "masterLevel", true } }));
    EXPECT_EQ (queuedAfterMessages(), Queued {});
    EXPECT_DOUBLE_EQ (knob().getValue(), 1.0);
}
