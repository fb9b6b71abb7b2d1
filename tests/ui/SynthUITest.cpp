// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Audio.h"
#include "presets/PresetTestSupport.h"
#include "ui/SynthUI.h"
#include "ui/UiTestSupport.h"
#include "voices/NoiseVoice.h"
#include "voices/SawVoice.h"
#include "voices/SinVoice.h"

#include "SectionTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <stdexcept>

namespace
{
    struct SynthUIFixture : ::testing::Test
    {
        Audio audio;
        sectiontest::TemplateFolder presetFolder;
        SynthUI panel { audio, presetFolder.folder };

        juce::Component& child (int zOrder) { return *panel.getChildComponent (zOrder); }

        juce::Label& caption (int zOrder) { return dynamic_cast<juce::Label&> (child (zOrder)); }
    };

    // The children in z-order from back to front.
    enum Child
    {
        oscillator0, oscillator1, oscillator2, filter, amplitudeEnvelope, filterEnvelope,
        masterLevel, arpeggiator, presets, title, onCaption, octShiftCaption, detuneCaption,
        levelCaption, numChildren
    };

    struct Bounds
    {
        int width, height;
        Child child;
        juce::Rectangle<int> expected;
    };
}

TEST_F (SynthUIFixture, HoldsEverySectionAndTheCaptionsFromBackToFront)
{
    ASSERT_EQ (panel.getNumChildComponents(), (int) numChildren);

    for (auto i : { oscillator0, oscillator1, oscillator2 })
        EXPECT_NE (dynamic_cast<OscillatorSection*> (&child (i)), nullptr) << i;

    EXPECT_NE (dynamic_cast<FilterSection*> (&child (filter)), nullptr);
    EXPECT_NE (dynamic_cast<ADSRSection*> (&child (amplitudeEnvelope)), nullptr);
    EXPECT_NE (dynamic_cast<ADSRSection*> (&child (filterEnvelope)), nullptr);
    EXPECT_NE (dynamic_cast<MasterLevelSection*> (&child (masterLevel)), nullptr);
    EXPECT_NE (dynamic_cast<ArpeggiatorSection*> (&child (arpeggiator)), nullptr);
    EXPECT_NE (dynamic_cast<PresetSection*> (&child (presets)), nullptr);
    EXPECT_NE (dynamic_cast<TitleSection*> (&child (title)), nullptr);

    const std::pair<Child, const char*> captions[] { { onCaption, "ON" }, { octShiftCaption, "OCT SHIFT" },
                                                     { detuneCaption, "DETUNE" }, { levelCaption, "LEVEL" } };
    for (auto [index, text] : captions)
    {
        EXPECT_EQ (caption (index).getText(), text);
        EXPECT_EQ (caption (index).getJustificationType(), juce::Justification::centred);
    }

    for (auto* component : panel.getChildren())
        EXPECT_TRUE (component->isVisible());
}

TEST_F (SynthUIFixture, PlacesEverySectionFromItsOwnSize)
{
    // 1200 x 700 is the window's size; 1000 x 600 shows the layout follows any size.
    const Bounds table[] {
        { 1200, 700, presets,           { 600, 0, 600, 116 } },
        { 1200, 700, title,             { 0, 0, 600, 116 } },
        { 1200, 700, oscillator0,       { 0, 146, 600, 60 } },
        { 1200, 700, oscillator1,       { 0, 246, 600, 60 } },
        { 1200, 700, oscillator2,       { 0, 346, 600, 60 } },
        { 1200, 700, arpeggiator,       { 0, 446, 600, 290 } },
        { 1200, 700, filter,            { 600, 116, 300, 290 } },
        { 1200, 700, filterEnvelope,    { 600, 406, 300, 290 } },
        { 1200, 700, masterLevel,       { 900, 116, 300, 290 } },
        { 1200, 700, amplitudeEnvelope, { 900, 406, 300, 290 } },
        { 1000, 600, presets,           { 500, 0, 500, 100 } },
        { 1000, 600, title,             { 0, 0, 500, 100 } },
        { 1000, 600, oscillator0,       { 0, 130, 500, 46 } },
        { 1000, 600, oscillator1,       { 0, 216, 500, 46 } },
        { 1000, 600, oscillator2,       { 0, 302, 500, 46 } },
        { 1000, 600, arpeggiator,       { 0, 388, 500, 250 } },
        { 1000, 600, filter,            { 500, 100, 250, 250 } },
        { 1000, 600, filterEnvelope,    { 500, 350, 250, 250 } },
        { 1000, 600, masterLevel,       { 750, 100, 250, 250 } },
        { 1000, 600, amplitudeEnvelope, { 750, 350, 250, 250 } },
    };

    for (const auto& row : table)
    {
        panel.setSize (row.width, row.height);
        EXPECT_EQ (child (row.child).getBounds(), row.expected)
            << row.width << " x " << row.height << ", child " << row.child
            << ": " << child (row.child).getBounds().toString();
    }
}

// Needs the oscillator strip's own layout, which tells where its controls are.
TEST_F (SynthUIFixture, PutsTheCaptionsOverTheFirstStripsControls)
{
    const Bounds table[] {
        { 1200, 700, onCaption,       { 20, 126, 40, 20 } },
        { 1200, 700, octShiftCaption, { 260, 126, 80, 20 } },
        { 1200, 700, detuneCaption,   { 360, 126, 80, 20 } },
        { 1200, 700, levelCaption,    { 460, 126, 80, 20 } },
        // A 500 wide strip: u = 63, on/off 23 wide, the noise button ends at
        // (int) (63 + 3 * 31.5) + 31 = 188, octave shift 20 further on.
        { 1000, 600, onCaption,       { 20, 110, 23, 20 } },
        { 1000, 600, octShiftCaption, { 208, 110, 63, 20 } },
        { 1000, 600, detuneCaption,   { 291, 110, 63, 20 } },
        { 1000, 600, levelCaption,    { 374, 110, 63, 20 } },
    };

    for (const auto& row : table)
    {
        panel.setSize (row.width, row.height);
        EXPECT_EQ (child (row.child).getBounds(), row.expected)
            << row.width << " x " << row.height << ", child " << row.child
            << ": " << child (row.child).getBounds().toString();
    }
}

TEST_F (SynthUIFixture, DrawsTheTwoSeparatorLines)
{
    panel.setSize (1200, 700);
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), false);

    for (int y : { 116, 426 })
    {
        EXPECT_EQ (image.getPixelAt (0, y), juce::Colours::black) << y;
        EXPECT_EQ (image.getPixelAt (599, y), juce::Colours::black) << y;
        EXPECT_EQ (image.getPixelAt (300, y - 1).getAlpha(), 0) << y; // one pixel high
        EXPECT_EQ (image.getPixelAt (300, y + 1).getAlpha(), 0) << y;
    }
}

TEST (TitleSection, ShowsTheNameInLargeTypeShiftedRightOfTheSection)
{
    TitleSection title;
    title.setBounds (0, 0, 600, 116);

    ASSERT_EQ (title.getNumChildComponents(), 1);
    auto* label = dynamic_cast<juce::Label*> (title.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "KAV SYNTH");
    EXPECT_EQ (label->getFont().getHeight(), 48.0f);
    EXPECT_FALSE (label->getFont().isBold());
    EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (20, 0, 600, 116));
    EXPECT_TRUE (label->isVisible());
}

namespace
{
    /** The panel on a preset folder whose third preset differs from the default. */
    struct PanelWithPresets : ::testing::Test
    {
        PanelWithPresets()
        {
            presettest::writeBytes (presetFolder.file ("zeroPreset.xml"), presettest::defaultPresetText());
            presettest::writeBytes (presetFolder.file ("preset3.xml"),
                                    presettest::defaultPresetText()
                                        .replace ("masterLevel=\"1\"", "masterLevel=\"0.5\"")
                                        .replace ("oscWaveshape1=\"0\"", "oscWaveshape1=\"2\"")
                                        .replace ("filterCutoff=\"20000\"", "filterCutoff=\"5000\""));
            panel = std::make_unique<SynthUI> (audio, presetFolder.folder);
            panel->setSize (1200, 700);
        }

        template <typename ControlType>
        ControlType& control (const juce::String& name)
        {
            for (auto* section : panel->getChildren())
                if (auto* found = dynamic_cast<ControlType*> (section->findChildWithID (name)))
                    return *found;
            throw std::runtime_error (("no control " + name).toStdString());
        }

        /** Bank A's button for a preset: the preset section's LED buttons come bank A first. */
        juce::Button& presetButton (int index)
        {
            auto& presets = *panel->getChildComponent (presetsChild);
            int seen = 0;
            for (auto* child : presets.getChildren())
                if (auto* button = dynamic_cast<LEDButton*> (child))
                    if (seen++ == index)
                        return *button;
            throw std::runtime_error ("no preset button");
        }

        void runBlocks (int count)
        {
            float left[64] = {}, right[64] = {};
            float* channels[] = { left, right };
            for (int i = 0; i < count; ++i)
                audio.processBlock (channels, 2, 64, nullptr);
        }

        static constexpr int presetsChild = 8; // its place in the panel's z-order

        Audio audio;
        presettest::TemporaryFolder presetFolder;
        std::unique_ptr<SynthUI> panel;
    };
}

TEST_F (PanelWithPresets, WhatTheUserDoesOnThePanelReachesTheEngine)
{
    uitest::pump (60); // the knobs' start-up values
    runBlocks (1);

    // Saw on the first strip, a knob turned as a drag turns it.
    uitest::click (control<juce::Button> ("oscWaveshape1.2"));
    control<juce::Slider> ("filterCutoff").setValue (1000, juce::sendNotificationSync);
    runBlocks (1);
    EXPECT_NE (dynamic_cast<SawVoice*> (audio.synthesisers[0].getVoice (0)), nullptr);
    EXPECT_EQ (audio.oscWaveshape[0]->target.load(), 2);
    EXPECT_EQ (audio.filterCutoff->target.load(), 1000);

    // Back to sine, then select the third preset: the engine takes the preset and the
    // controls follow it, sending their values once more.
    uitest::click (control<juce::Button> ("oscWaveshape1.0"));
    uitest::click (presetButton (2));
    uitest::pump (60);
    runBlocks (1);

    EXPECT_TRUE (presetButton (2).getToggleState());
    EXPECT_FLOAT_EQ (audio.masterLevel->target.load(), 0.5f);
    EXPECT_EQ (audio.filterCutoff->target.load(), 5000);
    EXPECT_EQ (audio.oscWaveshape[0]->target.load(), 2);
    EXPECT_NE (dynamic_cast<SawVoice*> (audio.synthesisers[0].getVoice (0)), nullptr);
    EXPECT_DOUBLE_EQ (control<juce::Slider> ("masterLevel").getValue(), 0.5);
    EXPECT_DOUBLE_EQ (control<juce::Slider> ("filterCutoff").getValue(), 5000.0);
    EXPECT_TRUE (control<juce::Button> ("oscWaveshape1.2").getToggleState());
    EXPECT_EQ (audio.parameterQueue.getNumReady(), 0);
}

TEST (QuietPanel, SendsNothingAndKeepsTheStripsVoicesUntilAControlIsMoved)
{
    // The sound a plug-in plays when its editor opens: a saw on the first strip at a
    // level its knob, in steps of 0.01, can only show rounded.
    Audio audio;
    audio.setWaveshape (0, 2);
    audio.parameterQueue.push (ParameterChange::forFloat (ParameterIds::oscLevel1, 0.123456f));
    float left[64] = {}, right[64] = {};
    float* channels[] = { left, right };
    audio.processBlock (channels, 2, 64, nullptr);
    auto* sawVoice = audio.synthesisers[0].getVoice (0);

    sectiontest::TemplateFolder presetFolder;
    SynthUI panel (audio, presetFolder.folder, ParameterBindings::Start::quiet);

    // Nothing of the engine moved while the panel was built, nor once the message loop ran.
    EXPECT_EQ (audio.oscWaveshape[0]->target.load(), 2);
    EXPECT_EQ (audio.synthesisers[0].getVoice (0), sawVoice);
    uitest::pump (60);
    EXPECT_EQ (audio.parameterQueue.getNumReady(), 0);
    audio.processBlock (channels, 2, 64, nullptr);
    EXPECT_EQ (audio.oscLevel[0]->target.load(), 0.123456f);

    // A control the user moves sends as ever.
    auto* cutoff = dynamic_cast<juce::Slider*> (panel.getChildComponent (filter)->findChildWithID ("filterCutoff"));
    ASSERT_NE (cutoff, nullptr);
    cutoff->setValue (1000, juce::sendNotificationSync);
    EXPECT_EQ (sectiontest::takeQueued (audio), sectiontest::Queued { "i:filterCutoff=1000" });
}

//==============================================================================
namespace
{
    struct HandEditedValue { const char* name; const char* text; double engine; double shown; bool told; };

    /** The default preset file with the hand-edited values, a null text left out. */
    juce::String presetTextWith (const std::vector<HandEditedValue>& values)
    {
        std::vector<std::pair<const char*, const char*>> edits;

        for (const auto& v : values)
            edits.emplace_back (v.name, v.text);

        return testrig::defaultPresetTextWith (edits);
    }

    int parameterIdOf (const juce::String& name)
    {
        for (int id = 0; id < ParameterIds::voiceResetPending; ++id)
            if (sectiontest::parameterName (id) == name)
                return id;

        throw std::runtime_error (("no parameter " + name).toStdString());
    }

    /** What the engine holds for a parameter once a block has taken the queue. */
    double engineValue (Audio& audio, const juce::String& name)
    {
        const int id = parameterIdOf (name);

        if (id < ParameterIds::firstIntId)
            return audio.floatParameters[id]->target.load();

        if (id < ParameterIds::firstBoolId)
            return audio.intParameters[id - ParameterIds::firstIntId]->target.load();

        return audio.boolParameters[id - ParameterIds::firstBoolId]->currentValue() ? 1.0 : 0.0;
    }

    // Every control reads a hand-edited value as the preset store does: what the engine
    // is sent is what the panel shows, and a knob that then sends its value sends the same.
    // name, text in the file (null: left out), what the engine is sent, what the panel
    // shows, told as a value replaced by its default
    const std::vector<HandEditedValue> handEditedValues {
        { "masterLevel",        "loud",  1.0,   1.0,   true  },  // a word: the default, not silence
        { "filterQ",            "nan",   0.7,   0.7,   true  },  // the knob was turned before: it follows
        { "aAttack",            "-1",    0.01,  0.01,  false },  // held to the range
        { "filterDepth",        "1e1",   1.0,   100.0, false },  // in percent on the panel
        { "fSustain",           "0.25",  0.25,  25.0,  false },
        { "filterCutoff",       "440.5", 20000, 20000, true  },  // an int parameter takes whole numbers only
        { "detuneAmount2",      " -5 ",  -5,    -5,    false },
        { "octaveShift1",       "+2",    2,     2,     false },
        { "arpeggiatorBPM",     "fast",  120,   120,   true  },
        { "filterType",         "1.0",   0,     0,     true  },  // LP lit, LP played
        { "oscWaveshape2",      "9",     3,     3,     false },  // noise, the last waveshape
        { "oscWaveshape3",      "1.5",   0,     0,     true  },  // sine
        { "arpeggiatorPattern", "7",     3,     3,     false },
        { "oscEnabled1",        "on",    1,     1,     true  },  // a word a switch does not take: its default
        { "oscEnabled2",        "No",    0,     0,     false },
        { "beatActive3",        "0.0",   1,     1,     true  },  // not a whole number: the step stays on
        { "beatActive4",        "false", 0,     0,     false },
        { "arpeggiatorState",   "2",     1,     1,     false },
        // Left out of the file: the default too, not 0, and told as well. The knob was
        // turned before, so it must follow.
        { "aSustain",           nullptr, 1.0,   1.0,   true  },
        { "arpeggiatorGate",    nullptr, 0.5,   0.5,   true  },
        { "oscEnabled3",        nullptr, 1,     1,     true  },
    };

    /** The panel on a folder whose first preset holds the hand-edited values, with what
        it tells the user caught. */
    struct PanelWithAHandEditedPreset : PanelWithPresets
    {
        PanelWithAHandEditedPreset()
        {
            panel.reset();
            presettest::writeBytes (presetFolder.file ("preset1.xml"), presetTextWith (handEditedValues));
            panel = std::make_unique<SynthUI> (audio, presetFolder.folder);
            panel->setSize (1200, 700);
            dynamic_cast<PresetSection&> (*panel->getChildComponent (presetsChild)).showProblem =
                [this] (const juce::String& title, const juce::String& text) { told.add (title + ": " + text); };
        }

        /** What the control of a parameter shows: a knob's value, the box's item id, a
            switch or step as 1 or 0, the lit button of a choice. */
        double shownValue (const juce::String& name)
        {
            for (auto* section : panel->getChildren())
            {
                auto* found = section->findChildWithID (name);

                if (auto* step = dynamic_cast<ArpeggiatorButton*> (found))
                    return step->getState() ? 1.0 : 0.0;
                if (auto* slider = dynamic_cast<juce::Slider*> (found))
                    return slider->getValue();
                if (auto* box = dynamic_cast<juce::ComboBox*> (found))
                    return box->getSelectedId();
                if (auto* button = dynamic_cast<juce::Button*> (found))
                    return button->getToggleState() ? 1.0 : 0.0;

                for (int k = 0; auto* choice = dynamic_cast<juce::Button*> (section->findChildWithID (name + "." + juce::String (k))); ++k)
                    if (choice->getToggleState())
                        return k;
            }

            throw std::runtime_error (("nothing shows " + name).toStdString());
        }

        juce::StringArray told;
    };
}

TEST_F (PanelWithAHandEditedPreset, ShowsWhatTheEnginePlaysAndTellsOnceWhichValuesAreMissingOrNoNumbers)
{
    // Controls moved away from their defaults first, so they must follow the preset.
    uitest::pump (60);
    control<juce::Slider> ("filterQ").setValue (5.0, juce::sendNotificationSync);
    control<juce::Slider> ("aSustain").setValue (0.3, juce::sendNotificationSync);
    control<juce::Slider> ("arpeggiatorGate").setValue (0.2, juce::sendNotificationSync);
    uitest::click (control<juce::Button> ("oscEnabled3"));
    runBlocks (1);
    ASSERT_FALSE (audio.oscEnabled[2]->currentValue());

    uitest::click (presetButton (0));
    uitest::pump (60);
    runBlocks (1);

    for (const auto& v : handEditedValues)
    {
        SCOPED_TRACE (juce::String (v.name) + (v.text != nullptr ? "=\"" + juce::String (v.text) + "\"" : " left out"));
        EXPECT_NEAR (engineValue (audio, v.name), v.engine, 1e-6);
        EXPECT_NEAR (shownValue (v.name), v.shown, 1e-6);
    }

    EXPECT_NE (dynamic_cast<NoiseVoice*> (audio.synthesisers[1].getVoice (0)), nullptr);
    EXPECT_NE (dynamic_cast<SinVoice*> (audio.synthesisers[2].getVoice (0)), nullptr);
    EXPECT_EQ (audio.parameterQueue.getNumReady(), 0);

    // Told once, at start, naming the file and each value the defaults replaced.
    ASSERT_EQ (told.size(), 1) << told.joinIntoString ("\n");
    EXPECT_TRUE (told[0].contains (presetFolder.folder.getFullPathName())) << told[0];
    EXPECT_TRUE (told[0].startsWith ("Presets read with defaults: ")) << told[0];
    EXPECT_TRUE (told[0].contains ("\npreset1.xml: defaults played for ")) << told[0];

    for (const auto& v : handEditedValues)
    {
        const auto named = juce::String (v.name) + (v.text != nullptr ? "=\"" + juce::String (v.text) + "\"" : " (missing)");
        EXPECT_EQ (told[0].contains (named), v.told) << named;
    }
}
