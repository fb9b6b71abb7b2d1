// SPDX-License-Identifier: GPL-3.0-or-later
#include "LPF.h"

LPF::LPF (ParameterSet& parameters)
    : BiQuadFilter (parameters)
{
}

// Numerator K²·norm·(1 + 2z⁻¹ + z⁻²) for each sample; b0 is formed once, so b1 is exactly twice
// b2.
void LPF::feedForward (TermRun& run, int count) const
{
    for (int i = 0; i < count; ++i)
    {
        const float b0 = run.k[i] * run.k[i] * run.norm[i];
        run.b0[i] = b0;
        run.b1[i] = 2.0f * b0;
        run.b2[i] = b0;
    }
}
