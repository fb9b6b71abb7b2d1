#include "ArpeggiatorSection.h"

ArpeggiatorSection::ArpeggiatorSection (Audio&, PresetSection&) {}

