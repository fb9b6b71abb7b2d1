// SPDX-License-Identifier: GPL-3.0-or-later
#include "HPF.h"

HPF::HPF (ParameterSet& parameters)
    : BiQuadFilter (parameters)
{
}

// Numerator norm·(1 − 2z⁻¹ + z⁻²) for each sample: the three coefficients sum to zero, so a
// constant input is removed entirely.
void HPF::feedForward (TermRun& run, int count) const
{
    for (int i = 0; i < count; ++i)
    {
        run.b0[i] = run.norm[i];
        run.b1[i] = -2.0f * run.norm[i];
        run.b2[i] = run.norm[i];
    }
}
