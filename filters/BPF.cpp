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
