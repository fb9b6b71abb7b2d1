#include "ADSRSection.h"

ADSRSection::ADSRSection (Audio&, int, PresetSection&) {}

