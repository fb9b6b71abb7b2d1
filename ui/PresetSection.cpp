#include "PresetSection.h"

// Stand-in until the preset section lands: it owns the store and keeps its listeners.
PresetSection::PresetSection (Audio& audio) : presetStates (audio) {}

PresetSection::PresetSection (Audio& audio, const juce::File& presetFolder)
    : presetStates (audio, presetFolder)
{
}

PresetSection::~PresetSection() = default;

void PresetSection::setListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void PresetSection::buttonClicked (juce::Button*) {}

void PresetSection::paint (juce::Graphics&) {}

void PresetSection::resized() {}
