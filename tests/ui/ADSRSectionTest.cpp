// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ADSRSection.h"

#include "SectionTestSupport.h"

using namespace sectiontest;

namespace
{
    // Holds one section per envelope, both on the fixture's audio and presets. settleStartUp runs
    // in the constructor's body, so both members are already built when it is called.
    struct ADSRSectionTest : SectionFixture
    {
        ADSRSectionTest() { settleStartUp(); }

        juce::Slider& slider (ADSRSection& section, const char* name) { return control<juce::Slider> (section, name); }

        ADSRSection amplitude { audio, ADSRSection::amplitudeEnvelope, presets };
        ADSRSection filter { audio, ADSRSection::filterEnvelope, presets };
    };
}

// A synchronous notification queues the send before takeQueued reads it. The filter sustain slider
// shows percent and sends a fraction: 50 becomes 0.5.
TEST_F (ADSRSectionTest, EachSliderSendsItsParameterTheFilterSustainAsAFraction)
{
    struct Case { ADSRSection& section; const char* name; double value; std::string expected; };
    const Case cases[] = {
        { amplitude, "aAttack",  1.2345, "f:aAttack=1.235" }, // step 0.001
        { amplitude, "aDecay",   0.5,    "f:aDecay=0.5" },
        { amplitude, "aSustain", 0.5,    "f:aSustain=0.5" },
        { amplitude, "aRelease", 4.0,    "f:aRelease=4" },
        { filter,    "fAttack",  0.02,   "f:fAttack=0.02" },
        { filter,    "fDecay",   2.0,    "f:fDecay=2" },
        { filter,    "fSustain", 50.0,   "f:fSustain=0.5" },
        { filter,    "fRelease", 0.3,    "f:fRelease=0.3" },
    };

    for (auto& c : cases)
    {
        slider (c.section, c.name).setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (takeQueued (audio), Queued { c.expected }) << c.name;
    }
}

// The aAttack of 10 is shown as 5 and fRelease's 0 is sent as 0.01, so each is held to its
// slider's range. The string "0.5" is still read as a number.
TEST_F (ADSRSectionTest, PresetSetsEachSectionsOwnSlidersWhichSendAgainClamped)
{
    const auto preset = makePreset ({ { "aAttack", 10.0 }, { "fSustain", 0.25 }, { "aSustain", "0.5" }, { "fRelease", 0.0 } },
                                    { { "aDecay", 3 } }, {});
    // Called as the preset section calls its listeners: the last registered first.
    filter.shouldUpdate (preset);
    // Filter goes first, so its sends come first in the queue checked below.
    amplitude.shouldUpdate (preset);

    // The stored fraction 0.25 shows as 25 percent.
    EXPECT_DOUBLE_EQ (slider (filter, "fSustain").getValue(), 25.0);
    EXPECT_DOUBLE_EQ (slider (amplitude, "aAttack").getValue(), 5.0);
    EXPECT_DOUBLE_EQ (slider (amplitude, "aDecay").getValue(), 0.1); // "INTS" is not read
    EXPECT_EQ (queuedAfterMessages(), (Queued { "f:fSustain=0.25", "f:fRelease=0.01",
                                                "f:aAttack=5", "f:aSustain=0.5" }));

    // A value that is no number shows the default, which the engine is sent for it,
    // and so does one the preset lacks (the sustain set to 0.5 above).
    amplitude.shouldUpdate (makePreset ({ { "aAttack", "nan" } }, {}, {}));
    EXPECT_EQ (queuedAfterMessages(), (Queued { "f:aAttack=0.1", "f:aSustain=1" }));
    EXPECT_DOUBLE_EQ (slider (amplitude, "aAttack").getValue(), 0.1);
}

// Both presets lack every envelope name. The first has the three false flags, and the second has
// only other controls. Each time aAttack, set silently to 2, returns to its default 0.1 and sends
// it, while the filter sliders send nothing.
TEST_F (ADSRSectionTest, PresetWithoutTheNamesBringsSlidersToTheirDefaultsAndNoPresetLeavesThemAlone)
{
    for (auto& preset : { makePreset ({}, {}, {}, false, false, false),
                          makePreset ({ { "masterLevel", 0.2 }, { "filterQ", 3.0 } }, {}, {}) })
    {
        // Set without a notification, so the only send queued is the one the preset causes.
        slider (amplitude, "aAttack").setValue (2.0, juce::dontSendNotification);
        amplitude.shouldUpdate (preset);
        filter.shouldUpdate (preset);
        EXPECT_EQ (queuedAfterMessages(), Queued { "f:aAttack=0.1" });
        EXPECT_DOUBLE_EQ (slider (amplitude, "aAttack").getValue(), 0.1);
    }

    // No preset at all (the store without a template): nothing moves.
    slider (amplitude, "aAttack").setValue (2.0, juce::dontSendNotification);
    // An empty tree is no preset at all, unlike a preset that merely lacks the names.
    amplitude.shouldUpdate ({});
    EXPECT_EQ (queuedAfterMessages(), Queued {});
    EXPECT_DOUBLE_EQ (slider (amplitude, "aAttack").getValue(), 2.0);
}

// At 300 by 290, the margins are 20. Four sliders 50 wide with gaps of 20 take 4 * 50 + 3 * 20 =
// 260. That puts them at x 20, 90, 160 and 230, each 290 - 40 = 250 tall.
TEST_F (ADSRSectionTest, LaysOutFourEqualSlidersFromItsSize)
{
    filter.setSize (300, 290);

    const std::pair<const char*, int> expectedX[] = { { "fAttack", 20 }, { "fDecay", 90 }, { "fSustain", 160 }, { "fRelease", 230 } };
    for (auto& [name, x] : expectedX)
        EXPECT_EQ (slider (filter, name).getBounds(), juce::Rectangle<int> (x, 20, 50, 250)) << name;
}
