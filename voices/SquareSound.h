// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WaveshapeSound.h"

/** Tags an oscillator strip's synthesiser as playing the square waveshape. */
class SquareSound : public WaveshapeSound
{
};
