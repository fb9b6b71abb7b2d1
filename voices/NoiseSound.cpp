/*
 * Every note and every channel is accepted, whatever its number.
 */
#include "NoiseSound.h"

bool NoiseSound::appliesToNote (int) { return true; }
bool NoiseSound::appliesToChannel (int) { return true; }
