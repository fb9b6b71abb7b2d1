// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/ADSRSection.h"
#include "ui/ArpeggiatorSection.h"
#include "ui/FilterSection.h"
#include "ui/MasterLevelSection.h"
#include "ui/OscillatorSection.h"
#include "ui/PresetSection.h"
#include "ui/ProgramChangePoller.h"
#include "ui/TitleSection.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Audio;

/** The synth panel: every section in two columns, the captions over the first
    oscillator strip and two separator lines. The preset section is built first and
    destroyed last, since every other section registers with it as a listener. */
class SynthUI : public juce::Component
{
public:
    /** The app's panel, whose presets live beside the application. */
    explicit SynthUI (Audio& audio);

    /** A panel whose presets live in the given folder (a plug-in's, or a test's).
        `start` says whether its controls send their defaults at start, as the
        program's do, or send nothing until they are moved, as a plug-in's editor
        needs (see ParameterBindings::Start). */
    SynthUI (Audio& audio, const juce::File& presetFolder,
             ParameterBindings::Start start = ParameterBindings::Start::sendDefaults);
    ~SynthUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Selects preset `index` (0..15) as a MIDI program change does: for a host's
        choice of program while the panel is open. */
    void selectProgram (int index) { presetSection.selectFromProgramChange (index); }

    /** Every section's table of controls and the parameters they stand for. */
    juce::Array<const ParameterBindings*> getParameterBindings() const;

    static constexpr int numOscillators = 3;

private:
    void placeCaptions();

    Audio& engine;
    PresetSection presetSection;
    OscillatorSection oscillatorSections[numOscillators];
    FilterSection filterSection;
    ADSRSection amplitudeEnvelopeSection;
    ADSRSection filterEnvelopeSection;
    MasterLevelSection masterLevelSection;
    ArpeggiatorSection arpeggiatorSection;
    TitleSection titleSection;
    juce::Label onLabel { {}, "ON" };
    juce::Label octShiftLabel { {}, "OCT SHIFT" };
    juce::Label detuneLabel { {}, "DETUNE" };
    juce::Label levelLabel { {}, "LEVEL" };
    ProgramChangePoller programChanges;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthUI)
};
