// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/OscillatorSection.h"
#include "voices/NoiseVoice.h"
#include "voices/SawVoice.h"
#include "voices/SinVoice.h"

#include "SectionTestSupport.h"

using namespace sectiontest;

namespace
{
    // The middle strip: its parameters end in 2, and strips 1 and 3 must not react.
    struct OscillatorSectionTest : SectionFixture
    {
        OscillatorSectionTest() { settleStartUp(); }

        juce::Slider& slider (const char* name)    { return control<juce::Slider> (section, name); }
        juce::Button& button (const char* name)    { return control<juce::Button> (section, name); }
        juce::Button& waveshape (int k)             { return button (("oscWaveshape2." + juce::String (k)).toRawUTF8()); }
        juce::SynthesiserVoice* firstVoice()        { return audio.synthesisers[1].getVoice (0); }

        OscillatorSection section { audio, 1, presets };
    };
}

TEST_F (OscillatorSectionTest, EachControlSendsItsParameter)
{
    struct Case { const char* what; std::function<void()> change; Queued expected; };
    const Case cases[] = {
        { "level",      [&] { slider ("oscLevel2").setValue (0.25, juce::sendNotificationSync); },     { "f:oscLevel2=0.25" } },
        { "level step", [&] { slider ("oscLevel2").setValue (0.333, juce::sendNotificationSync); },    { "f:oscLevel2=0.33" } },
        { "octave",     [&] { slider ("octaveShift2").setValue (-2, juce::sendNotificationSync); },    { "i:octaveShift2=-2" } },
        { "detune",     [&] { slider ("detuneAmount2").setValue (7, juce::sendNotificationSync); },    { "i:detuneAmount2=7" } },
        { "on/off",     [&] { button ("oscEnabled2").setToggleState (false, juce::sendNotification); }, { "b:oscEnabled2=0" } },
        { "saw",        [&] { waveshape (2).setToggleState (true, juce::sendNotification); },          { "i:oscWaveshape2=2" } },
    };

    for (auto& c : cases)
    {
        c.change();
        EXPECT_EQ (takeQueued (audio), c.expected) << c.what;
    }
}

TEST_F (OscillatorSectionTest, WaveshapeButtonsReplaceTheVoicesBeforeSendingAndNoiseSilencesThePitchControls)
{
    waveshape (3).triggerClick();
    pumpMessages();

    EXPECT_NE (dynamic_cast<NoiseVoice*> (firstVoice()), nullptr);
    EXPECT_EQ (audio.oscWaveshape[1]->target.load(), 3); // written directly by setWaveshape
    EXPECT_EQ (takeQueued (audio), Queued { "i:oscWaveshape2=3" });
    EXPECT_FALSE (slider ("octaveShift2").isEnabled());
    EXPECT_FALSE (slider ("detuneAmount2").isEnabled());
    EXPECT_TRUE (slider ("oscLevel2").isEnabled());

    waveshape (0).triggerClick();
    pumpMessages();
    EXPECT_NE (dynamic_cast<SinVoice*> (firstVoice()), nullptr);
    EXPECT_TRUE (slider ("octaveShift2").isEnabled());
    EXPECT_TRUE (slider ("detuneAmount2").isEnabled());
    EXPECT_EQ (takeQueued (audio), Queued { "i:oscWaveshape2=0" });

    // The lit button clicked again runs the whole handling once more.
    const auto* before = firstVoice();
    waveshape (0).triggerClick();
    pumpMessages();
    EXPECT_NE (firstVoice(), before);
    EXPECT_EQ (takeQueued (audio), Queued { "i:oscWaveshape2=0" });
}

TEST_F (OscillatorSectionTest, PresetMovesItsOwnControlsAndMovedSlidersSendAgain)
{
    section.shouldUpdate (makePreset ({ { "oscLevel2", 0.3 }, { "oscLevel1", 0.05 }, { "masterLevel", 2.0 } },
                                      { { "octaveShift2", 1 }, { "detuneAmount2", "-5" }, { "oscWaveshape2", 3 } },
                                      { { "oscEnabled2", false }, { "oscEnabled1", true } }));

    // The waveshape runs its click handling at once; the sliders report later.
    EXPECT_EQ (takeQueued (audio), Queued { "i:oscWaveshape2=3" });
    EXPECT_NE (dynamic_cast<NoiseVoice*> (firstVoice()), nullptr);
    EXPECT_FALSE (slider ("octaveShift2").isEnabled());
    EXPECT_FALSE (button ("oscEnabled2").getToggleState());

    EXPECT_EQ (queuedAfterMessages(), (Queued { "f:oscLevel2=0.3", "i:octaveShift2=1", "i:detuneAmount2=-5" }));
    EXPECT_DOUBLE_EQ (slider ("oscLevel2").getValue(), 0.3);
}

TEST_F (OscillatorSectionTest, PresetValuesOutOfRangeAreHeldToTheRangeTheEnginePlays)
{
    // A waveshape past either end plays the nearest one, and the strip shows and installs it.
    struct Case { int stored; int played; Queued queued; };
    const Case cases[] = { { 4, 3, { "i:oscWaveshape2=3" } },
                           { 7, 3, {} },                        // already lit: nothing runs again
                           { -1, 0, { "i:oscWaveshape2=0" } } };

    for (auto& c : cases)
    {
        section.shouldUpdate (makePreset ({}, { { "oscWaveshape2", c.stored } }, {}));
        EXPECT_TRUE (waveshape (c.played).getToggleState()) << c.stored;
        EXPECT_EQ (takeQueued (audio), c.queued) << c.stored;
        EXPECT_EQ (dynamic_cast<NoiseVoice*> (firstVoice()) != nullptr, c.played == 3) << c.stored;
    }

    section.shouldUpdate (makePreset ({ { "oscLevel2", 5.0 } }, { { "octaveShift2", -9 } }, {}));
    // The level stops at its last 0.01 step below one third.
    EXPECT_EQ (queuedAfterMessages(), (Queued { "f:oscLevel2=0.33", "i:octaveShift2=-3" }));
}

TEST_F (OscillatorSectionTest, NamesAPresetLacksShowTheirDefaultsAndNoPresetChangesNothing)
{
    const auto* voices = firstVoice();

    // A preset without this strip's names, or without any group: the engine is sent the
    // defaults, and the moved level slider shows its default and sends it once more.
    for (auto& preset : { makePreset ({}, {}, {}, false, false, false),
                          makePreset ({ { "oscLevel3", 0.3 } }, { { "oscWaveshape1", 2 } }, { { "oscEnabled3", false } }) })
    {
        slider ("oscLevel2").setValue (0.1, juce::dontSendNotification);
        section.shouldUpdate (preset);
        EXPECT_EQ (queuedAfterMessages(), Queued { "f:oscLevel2=0.17" });
    }

    // The values the controls already have (the detune it lacks at its default too):
    // nothing moves, so nothing is sent. Nor does anything without a preset at all.
    slider ("oscLevel2").setValue (0.1, juce::dontSendNotification);
    for (auto& preset : { makePreset ({ { "oscLevel2", 0.1 } }, { { "octaveShift2", 0 }, { "oscWaveshape2", 0 } }, { { "oscEnabled2", true } }),
                          juce::ValueTree() })
    {
        section.shouldUpdate (preset);
        EXPECT_EQ (queuedAfterMessages(), Queued {});
    }

    EXPECT_DOUBLE_EQ (slider ("oscLevel2").getValue(), 0.1);
    EXPECT_TRUE (waveshape (0).getToggleState());
    EXPECT_TRUE (button ("oscEnabled2").getToggleState());
    EXPECT_EQ (firstVoice(), voices);
}

TEST_F (OscillatorSectionTest, TellsThePanelWhereItsControlsSit)
{
    section.setSize (600, 60);

    // index, x, width: the on/off button, the four waveshape buttons, octave, detune, level.
    const int expected[][3] = { { 0, 20, 40 }, { 1, 80, 40 }, { 2, 120, 40 }, { 3, 160, 40 }, { 4, 200, 40 },
                                { 5, 260, 80 }, { 6, 360, 80 }, { 7, 460, 80 }, { 8, 0, 0 }, { -1, 0, 0 } };

    for (auto& [index, x, width] : expected)
    {
        EXPECT_EQ (section.getComponentX (index), x) << index;
        EXPECT_EQ (section.getComponentWidth (index), width) << index;
    }
}
