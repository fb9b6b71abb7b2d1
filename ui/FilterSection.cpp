#include "FilterSection.h"

FilterSection::FilterSection (Audio&, PresetSection&) {}

