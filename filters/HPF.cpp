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

void HPF::feedForward (TermRun& run, int first, int count) const
{
    for (int e = first; e < first + count; ++e)
    {
        run.b0[e] = run.norm[e];
        run.b1[e] = -2.0f * run.norm[e];
        run.b2[e] = run.norm[e];
    }
}
