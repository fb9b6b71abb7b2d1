// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BandLimitedVoice.h"
#include "BlockBlitSquare.h"
#include "SquareSound.h"

/** STK's band-limited square wave, centred on 0, with as many harmonics as fit below
    half the rate at the current frequency; a new frequency keeps the phase running. */
using SquareVoice = BandLimitedVoice<BlockBlitSquare, SquareSound>;
