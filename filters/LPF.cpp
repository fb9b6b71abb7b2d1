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
