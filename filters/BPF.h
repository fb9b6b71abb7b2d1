// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BiQuadFilter.h"

/** Second-order band-pass with a peak gain of 1 at the cutoff; the resonance sets the
    width of the band. Blocks DC. */
class BPF : public BiQuadFilter
{
public:
    explicit BPF (ParameterSet& parameters);

protected:
    void feedForward (TermRun& run, int count) const override;
};
