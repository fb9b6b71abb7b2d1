// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BiQuadFilter.h"

/** Second-order high-pass: blocks DC, passes content above the cutoff with a corner
    peak set by the resonance. */
class HPF : public BiQuadFilter
{
public:
    explicit HPF (ParameterSet& parameters);

protected:
    void feedForward (TermRun& run, int count) const override;
};
