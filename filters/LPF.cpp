#include "LPF.h"

LPF::LPF (Audio& audio)
    : BiQuadFilter (audio)
{
}

void LPF::setCutoff (float cutoff)
{
    const auto& t = computeSharedTerms (cutoff);
    const float b0 = t.k * t.k * t.norm;
    setCoeffs (b0, 2.0f * b0, b0, t.a1, t.a2);
}

void LPF::feedForward (TermRun& run, int first, int count) const
{
    for (int e = first; e < first + count; ++e)
    {
        const float b0 = run.k[e] * run.k[e] * run.norm[e];
        run.b0[e] = b0;
        run.b1[e] = 2.0f * b0;
        run.b2[e] = b0;
    }
}
