// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BiQuadFilter.h"

/** Second-order low-pass: passes DC unchanged, rolls off above the cutoff with a
    corner peak set by the resonance. */
class LPF : public BiQuadFilter
{
public:
    explicit LPF (ParameterSet& parameters);

protected:
    void feedForward (TermRun& run, int count) const override;
};
