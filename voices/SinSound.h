// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WaveshapeSound.h"

/** Tags an oscillator strip's synthesiser as playing the sin waveshape. */
class SinSound : public WaveshapeSound
{
};
