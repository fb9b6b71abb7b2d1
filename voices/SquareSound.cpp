/*
 * Accepts any note and any channel, whatever number either has.
 */
#include "SquareSound.h"

bool SquareSound::appliesToNote (int) { return true; }
bool SquareSound::appliesToChannel (int) { return true; }
