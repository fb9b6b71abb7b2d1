// SPDX-License-Identifier: GPL-3.0-or-later
#include "SynthUI.h"

namespace
{
    // The controls of an oscillator strip that carry a caption, by their index there.
    constexpr int onOffControl = 0;
    // placeCaptions() passes these indices to the first strip's getComponentX() and
    // getComponentWidth(), so each caption takes the x and width of the control it names.
    constexpr int octaveShiftControl = 5;
    constexpr int detuneControl = 6;
    constexpr int levelControl = 7;

    // The envelope number each ADSRSection is built with: 0 for the amplitude section, 1 for the
    // filter section.
    constexpr int amplitudeEnvelope = 0;
    constexpr int filterEnvelope = 1;
}

// Delegates with the application's preset folder and Start::sendDefaults, so the controls send
// their defaults once the message loop runs.
SynthUI::SynthUI (Audio& audio)
    : SynthUI (audio, PresetStates::getAppPresetFolder())
{
}

// Members are built in declaration order, so presetSection exists before the sections that take
// it. programChanges is declared last, so it polls only after every section is built, and it is
// destroyed first, which stops its timer before the sections go.
SynthUI::SynthUI (Audio& audio, const juce::File& presetFolder, ParameterBindings::Start start)
    : engine (audio),
      presetSection (engine, presetFolder),
      oscillatorSections { { engine, 0, presetSection, start },
                           { engine, 1, presetSection, start },
                           { engine, 2, presetSection, start } },
      filterSection (engine, presetSection, start),
      amplitudeEnvelopeSection (engine, amplitudeEnvelope, presetSection, start),
      filterEnvelopeSection (engine, filterEnvelope, presetSection, start),
      masterLevelSection (engine, presetSection, start),
      arpeggiatorSection (engine, presetSection, start),
      programChanges ([this] { return engine.takeRequestedProgram(); },
                      [this] (int program) { presetSection.selectFromProgramChange (program); })
{
    // Back to front: the captions come last so that they stay on top.
    for (auto& oscillatorSection : oscillatorSections)
        addAndMakeVisible (oscillatorSection);

    for (auto* child : std::initializer_list<juce::Component*> {
             &filterSection, &amplitudeEnvelopeSection, &filterEnvelopeSection, &masterLevelSection,
             &arpeggiatorSection, &presetSection, &titleSection,
             &onLabel, &octShiftLabel, &detuneLabel, &levelLabel })
        addAndMakeVisible (child);

    for (auto* caption : { &onLabel, &octShiftLabel, &detuneLabel, &levelLabel })
        caption->setJustificationType (juce::Justification::centred);
}

SynthUI::~SynthUI() = default;

// Returns eight tables: the three strips in order, then filter, amplitude envelope, filter
// envelope, master level and arpeggiator.
juce::Array<const ParameterBindings*> SynthUI::getParameterBindings() const
{
    juce::Array<const ParameterBindings*> tables;

    for (const auto& oscillatorSection : oscillatorSections)
        tables.add (&oscillatorSection.getBindings());

    for (const auto* table : { &filterSection.getBindings(), &amplitudeEnvelopeSection.getBindings(),
                               &filterEnvelopeSection.getBindings(), &masterLevelSection.getBindings(),
                               &arpeggiatorSection.getBindings() })
        tables.add (table);

    return tables;
}

void SynthUI::paint (juce::Graphics& g)
{
    const auto& lastStrip = oscillatorSections[numOscillators - 1];
    const auto& firstStrip = oscillatorSections[0];

    // Under the strips, above the arpeggiator; and along the bottom of the title.
    g.drawHorizontalLine (lastStrip.getBottom() + 20, 0.0f, (float) lastStrip.getWidth());
    // The strips start 30 px below unit, so this line lies at y unit, the top sections' bottom
    // edge; the line above sits 20 px into the 40 px gap before the arpeggiator.
    g.drawHorizontalLine (firstStrip.getY() - 30, 0.0f, (float) firstStrip.getWidth());
}

void SynthUI::resized()
{
    // With a height of 600: unit is 100, arpeggiatorHeight 250, stripHeight (250 - 110) / 3 = 46,
    // and the strips start at y 130, 216 and 302.
    const int unit = getHeight() / 6;
    const int arpeggiatorHeight = (5 * unit) / 2;
    const int stripHeight = (arpeggiatorHeight - 110) / 3;
    const int half = getWidth() / 2;
    const int quarter = getWidth() / 4;

    presetSection.setBounds (half, 0, half, unit);
    titleSection.setBounds (0, 0, half, unit);

    oscillatorSections[0].setBounds (0, unit + 30, half, stripHeight);
    // The first strip's bounds must be set first, since the captions take their x and width from
    // its controls.
    placeCaptions();

    for (int k = 1; k < numOscillators; ++k)
        oscillatorSections[k].setBounds (0, oscillatorSections[k - 1].getBottom() + 40, half, stripHeight);

    arpeggiatorSection.setBounds (0, oscillatorSections[numOscillators - 1].getBottom() + 40, half,
                                  arpeggiatorHeight);

    // With a width of 800 the strips end at x 400. Filter and filter envelope form the column at
    // 400, master level and amplitude envelope the one at 600, each 200 wide and as tall as the
    // arpeggiator.
    const int columnHeight = arpeggiatorSection.getHeight();
    const int rightOfStrips = oscillatorSections[0].getRight();
    filterSection.setBounds (rightOfStrips, unit, quarter, columnHeight);
    filterEnvelopeSection.setBounds (rightOfStrips, filterSection.getBottom(), quarter, columnHeight);
    masterLevelSection.setBounds (filterSection.getRight(), unit, quarter, columnHeight);
    amplitudeEnvelopeSection.setBounds (filterEnvelopeSection.getRight(), masterLevelSection.getBottom(),
                                        quarter, columnHeight);
}

void SynthUI::placeCaptions()
{
    // The first strip sits at x 0, so its control positions are panel positions too.
    const auto& strip = oscillatorSections[0];
    // This is the same unit as in resized(); a 20 px caption spans y unit + 10 to unit + 30 and
    // ends where the first strip begins.
    const int y = getHeight() / 6 + 10;

    for (auto [caption, control] : { std::pair { &onLabel, onOffControl },
                                     std::pair { &octShiftLabel, octaveShiftControl },
                                     std::pair { &detuneLabel, detuneControl },
                                     std::pair { &levelLabel, levelControl } })
        caption->setBounds (strip.getComponentX (control), y, strip.getComponentWidth (control), 20);
}
