// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ADSRSection.h"
#include "ui/ArpeggiatorSection.h"
#include "ui/FilterSection.h"
#include "ui/MasterLevelSection.h"
#include "ui/OscillatorSection.h"
#include "voices/NoiseVoice.h"
#include "voices/SawVoice.h"
#include "voices/SquareVoice.h"

#include "SectionTestSupport.h"
#include "UiTestSupport.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace sectiontest;

namespace
{
    /** Every control section, built in the panel's order on one engine. */
    struct SectionsTogether : SectionFixture
    {
        // The second argument is the strip's index, 0 to 2, which its controls' IDs carry as 1 to
        // 3 ("oscWaveshape1" on strip 0). These members are built after the fixture's audio and
        // presets, so the references they take already point at live objects.
        OscillatorSection oscillators[3] { { audio, 0, presets }, { audio, 1, presets }, { audio, 2, presets } };
        FilterSection filter { audio, presets };
        ADSRSection amplitudeEnvelope { audio, ADSRSection::amplitudeEnvelope, presets };
        ADSRSection filterEnvelope { audio, ADSRSection::filterEnvelope, presets };
        MasterLevelSection masterLevel { audio, presets };
        ArpeggiatorSection arpeggiator { audio, presets };

        // What a user does reaches the engine's records once an audio block has run.
        void runBlocks (int count) { for (int i = 0; i < count; ++i) runAudioBlock(); }
    };
}

TEST_F (SectionsTogether, AtStartTheMovedControlsQueueTheirDefaultsOnceAndNothingElse)
{
    // The sections post their start-up values through the message loop, so right after
    // construction the queue must still be empty.
    EXPECT_EQ (takeQueued (audio), Queued {}); // nothing before the message loop runs

    auto queued = queuedAfterMessages();
    // Both lists are sorted, so the comparison ignores the order in which the sections'
    // notifications happen to be delivered.
    std::sort (queued.begin(), queued.end());
    // Controls absent here, such as waveshape buttons, detune knobs and filter depth, must queue
    // nothing at start.
    Queued expected { "f:oscLevel1=0.17", "f:oscLevel2=0.17", "f:oscLevel3=0.17",
                      "i:filterCutoff=20000", "f:filterQ=0.7",
                      "f:aAttack=0.1", "f:aDecay=0.1", "f:aSustain=1", "f:aRelease=0.1",
                      "f:fAttack=0.3", "f:fDecay=0.3", "f:fSustain=1", "f:fRelease=0.1",
                      "f:masterLevel=1",
                      "i:arpeggiatorBPM=120", "i:arpeggiatorPattern=1", "i:arpeggiatorResolution=8",
                      "f:arpeggiatorGate=0.5", "i:arpeggiatorVelocity=127" };
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (queued, expected);

    // A second round of messages queues nothing, so each default is sent exactly once.
    EXPECT_EQ (queuedAfterMessages(), Queued {});
}

TEST_F (SectionsTogether, WhatTheUserDoesReachesTheEnginesParameters)
{
    // Start-up values are delivered and one block drains them, so the later checks see only what
    // the clicks and knobs below change.
    pumpMessages();
    runBlocks (1);

    // A different waveshape on each strip: each click replaces its own strip's voices.
    control<juce::Button> (oscillators[0], "oscWaveshape1.2").triggerClick();
    // Choices 2, 1 and 3 are checked below as saw, square and noise voices on strips 0, 1 and 2.
    control<juce::Button> (oscillators[1], "oscWaveshape2.1").triggerClick();
    control<juce::Button> (oscillators[2], "oscWaveshape3.3").triggerClick();
    control<juce::Button> (oscillators[2], "oscEnabled3").triggerClick();
    control<juce::Button> (filter, "filterType.1").triggerClick();
    // A turned knob reports at once, as a drag does.
    control<juce::Slider> (oscillators[0], "detuneAmount1").setValue (7, juce::sendNotificationSync);
    // The knob shows a percentage: -37 here reaches the engine as -0.37, and fSustain's 50 as 0.5.
    control<juce::Slider> (filter, "filterDepth").setValue (-37, juce::sendNotificationSync);
    control<juce::Slider> (filterEnvelope, "fSustain").setValue (50, juce::sendNotificationSync);
    control<juce::Slider> (masterLevel, "masterLevel").setValue (2.5, juce::sendNotificationSync);
    control<juce::Button> (arpeggiator, "arpeggiatorState").triggerClick();
    // The arpeggiator must be on before its step buttons take clicks, so its message is delivered
    // first.
    pumpMessages();
    // This click turns step index 1 off, while step 0 keeps its default of on.
    control<juce::Button> (arpeggiator, "beatActive2").triggerClick(); // enabled once ON is lit
    pumpMessages();
    runBlocks (1);

    EXPECT_NE (dynamic_cast<SawVoice*> (audio.synthesisers[0].getVoice (0)), nullptr);
    EXPECT_NE (dynamic_cast<SquareVoice*> (audio.synthesisers[1].getVoice (0)), nullptr);
    EXPECT_NE (dynamic_cast<NoiseVoice*> (audio.synthesisers[2].getVoice (0)), nullptr);
    EXPECT_EQ (audio.oscWaveshape[0]->target.load(), 2);
    EXPECT_EQ (audio.oscWaveshape[1]->target.load(), 1);
    EXPECT_EQ (audio.oscWaveshape[2]->target.load(), 3);
    EXPECT_FALSE (audio.oscEnabled[2]->currentValue());
    EXPECT_EQ (audio.filterType->target.load(), 1);
    EXPECT_EQ (audio.detuneAmount[0]->target.load(), 7);
    EXPECT_FLOAT_EQ (audio.filterDepth->target.load(), -0.37f);
    EXPECT_FLOAT_EQ (audio.fSustain->target.load(), 0.5f);
    EXPECT_FLOAT_EQ (audio.masterLevel->target.load(), 2.5f);
    EXPECT_TRUE (audio.arpeggiatorState->currentValue());
    EXPECT_FALSE (audio.beatActive[1]->currentValue());
    EXPECT_TRUE (audio.beatActive[0]->currentValue());
    // An empty queue shows that the last block took every change the controls sent.
    EXPECT_EQ (audio.parameterQueue.getNumReady(), 0);
}

TEST_F (SectionsTogether, DoubleClickOnAnyKnobOrSliderSendsItsParameterHome)
{
    // The arpeggiator's knobs take a double-click only while it is on, as any input.
    control<juce::Button> (arpeggiator, "arpeggiatorState").triggerClick();
    pumpMessages();
    runBlocks (1);

    // Searches the float table, then the int table, and returns the engine target at the same
    // index. Bool names fall through to the failure.
    auto targetOf = [this] (const juce::String& name) -> double
    {
        for (int i = 0; i < (int) std::size (floatParameterTable); ++i)
            if (name == floatParameterTable[i].name)
                return audio.floatParameters[i]->target.load();
        for (int i = 0; i < (int) std::size (intParameterTable); ++i)
            if (name == intParameterTable[i].name)
                return audio.intParameters[i]->target.load();
        ADD_FAILURE() << name << " names no parameter";
        return 0.0;
    };

    // The octave boxes step with their buttons, where a double-click is two steps.
    juce::Array<juce::Slider*> sliders;
    for (juce::Component* section : std::initializer_list<juce::Component*> { &oscillators[0], &oscillators[1], &oscillators[2], &filter,
                                                                              &amplitudeEnvelope, &filterEnvelope, &masterLevel, &arpeggiator })
        for (auto* slider : uitest::childrenOfType<juce::Slider> (*section))
            if (slider->getSliderStyle() != juce::Slider::IncDecButtons)
                sliders.add (slider);

    // The expected total is 23 knobs and sliders; adding or removing one in any section breaks
    // this count.
    ASSERT_EQ (sliders.size(), 3 * 2 + 3 + 4 + 4 + 1 + 5);

    // Home is where the control starts: its parameter's default as the control shows it.
    std::map<juce::String, double> home;
    // Home is read from the engine after the start-up block, before anything is moved.
    for (auto* slider : sliders)
        home[slider->getComponentID()] = targetOf (slider->getComponentID());

    // Every control away from home, as far as it goes.
    for (auto* slider : sliders)
    {
        // A control already at its maximum goes to its minimum; any other goes to its maximum.
        // Either way it ends as far from home as its range allows.
        const bool homeAtTop = slider->getValue() >= slider->getMaximum();
        slider->setValue (homeAtTop ? slider->getMinimum() : slider->getMaximum(), juce::sendNotificationSync);
    }
    runBlocks (1);

    auto mouse = juce::Desktop::getInstance().getMainMouseSource();

    for (auto* slider : sliders)
    {
        const auto name = slider->getComponentID();
        // The ASSERT stops the test at the first control that did not move, since a double-click
        // check on it would prove nothing.
        ASSERT_NE (targetOf (name), home[name]) << name << " did not move away";

        // A click count of 2 makes this a double-click, with the slider as both the event and the
        // originating component.
        const juce::MouseEvent doubleClick (mouse, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, slider, slider,
                                            juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 2, false);
        // The handler is called directly, with no real mouse input involved.
        slider->mouseDoubleClick (doubleClick);
        // The block takes the default the double-click queued, so the engine's target can be
        // compared.
        runBlocks (1);

        // The comparison is exact: the control must send back the same value it started from.
        EXPECT_EQ (targetOf (name), home[name]) << name;
    }

    // And home is the parameter table's default, to the control's step.
    for (const auto& [name, value] : home)
        for (const auto& row : floatParameterTable)
        {
            // Only float parameters are compared with the table here; int ones were checked only
            // against their own home above.
            if (name == row.name)
            {
                EXPECT_NEAR (value, row.defaultValue, 0.005) << name;
            }
        }
}
