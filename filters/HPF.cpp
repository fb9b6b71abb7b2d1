#include "HPF.h"

HPF::HPF (Audio& audio)
    : BiQuadFilter (audio)
{
}

void HPF::setCutoff (float cutoff)
{
    const auto& t = computeSharedTerms (cutoff);
    setCoeffs (t.norm, -2.0f * t.norm, t.norm, t.a1, t.a2);
}
