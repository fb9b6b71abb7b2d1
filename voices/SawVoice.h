// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BandLimitedVoice.h"
#include "BlockBlitSaw.h"
#include "SawSound.h"

/** STK's band-limited sawtooth, centred on 0, with as many harmonics as fit below
    half the rate at the current frequency; a new frequency keeps the phase running. */
using SawVoice = BandLimitedVoice<BlockBlitSaw, SawSound>;
