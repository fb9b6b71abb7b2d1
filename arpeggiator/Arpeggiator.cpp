#include "Arpeggiator.h"

Arpeggiator::Arpeggiator (Audio& a) : audio (a) {}

void Arpeggiator::fillBuffer (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
void Arpeggiator::handleException (juce::MidiBuffer&) {}
void Arpeggiator::reset() {}
