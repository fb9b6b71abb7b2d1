#include "BPF.h"

BPF::BPF (Audio& audio)
    : BiQuadFilter (audio)
{
}

void BPF::setCutoff (float cutoff)
{
    const auto& t = computeSharedTerms (cutoff);
    const float b0 = t.k / t.q * t.norm;
    setCoeffs (b0, 0.0f, -b0, t.a1, t.a2);
}

void BPF::feedForward (TermRun& run, int first, int count) const
{
    for (int e = first; e < first + count; ++e)
    {
        const float b0 = run.k[e] / run.q[e] * run.norm[e];
        run.b0[e] = b0;
        run.b1[e] = 0.0f;
        run.b2[e] = -b0;
    }
}
