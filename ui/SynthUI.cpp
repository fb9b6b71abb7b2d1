#include "SynthUI.h"

SynthUI::SynthUI (Audio& a) : audio (a)
{
    juce::ignoreUnused (audio);
}
