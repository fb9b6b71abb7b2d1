/*
 * Every note and every channel number is accepted without exception.
 */
#include "SinSound.h"

bool SinSound::appliesToNote (int) { return true; }
bool SinSound::appliesToChannel (int) { return true; }
