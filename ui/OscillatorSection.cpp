#include "OscillatorSection.h"

OscillatorSection::OscillatorSection (Audio&, int, PresetSection&) {}

int OscillatorSection::getComponentX (int) const { return 0; }
int OscillatorSection::getComponentWidth (int) const { return 0; }
