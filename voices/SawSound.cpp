/*
 * Any note or channel number is accepted, so nothing is filtered.
 */
#include "SawSound.h"

bool SawSound::appliesToNote (int) { return true; }
bool SawSound::appliesToChannel (int) { return true; }
