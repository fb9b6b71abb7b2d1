// SPDX-License-Identifier: GPL-3.0-or-later
#include "BPF.h"

// Band-pass biquad whose base class supplies every term but its feed-forward coefficients.
BPF::BPF (ParameterSet& parameters)
    : BiQuadFilter (parameters)
{
}

void BPF::feedForward (TermRun& run, int count) const
{
    for (int i = 0; i < count; ++i)
    {
        // With b1 = 0 and b2 = -b0, the zeros fall at DC and half the rate.
        const float b0 = run.k[i] / run.q[i] * run.norm[i];
        run.b0[i] = b0;
        run.b1[i] = 0.0f;
        run.b2[i] = -b0;
    }
}
