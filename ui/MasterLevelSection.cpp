#include "MasterLevelSection.h"

MasterLevelSection::MasterLevelSection (Audio&, PresetSection&) {}

