#include "BiQuadFilter.h"

#include "engine/Audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    constexpr double pi = 3.141592653589793;

    // The filter section's resonance range. Only a preset file can hold anything else,
    // and a Q of 0 or below would give non-finite or meaningless coefficients.
    constexpr float minimumQ = 0.3f;
    constexpr float maximumQ = 20.0f;

    // The envelope sweep never leaves 20..20000 Hz; the floor also keeps a sweep driven
    // past its range by a preset away from negative cutoffs.
    constexpr double minimumCutoff = 20.0;

    // K = tan (pi fc / fs) goes to infinity at half the rate. Keeping the cutoff below
    // 0.49 fs leaves every cutoff untouched at 44100 Hz and above, and keeps the filter
    // stable on slower devices.
    constexpr double maximumCutoffPerRate = 0.49;
}

BiQuadFilter::BiQuadFilter (Audio& a)
    : audio (a)
{
}

float BiQuadFilter::getQ()
{
    return audio.filterQ->currentValue();
}

float BiQuadFilter::getSampleRate()
{
    return audio.deviceSampleRate->currentValue();
}

void BiQuadFilter::setCoeffs (float b0, float b1, float b2, float a1, float a2)
{
    coefficients = { b0, b1, b2, a1, a2 };
}

void BiQuadFilter::clearFilter()
{
    x1 = x2 = y1 = y2 = 0.0f;
}

const BiQuadFilter::SharedTerms& BiQuadFilter::computeSharedTerms (float cutoff)
{
    // Both reads happen on every call: each one steps its record.
    const float q = limitResonance (getQ());
    const double sampleRate = (double) getSampleRate();

    if (! remembered.matches (cutoff, q, sampleRate))
    {
        computeTerms (cutoff, q, sampleRate, remembered.terms);
        remembered.valid = true;
        remembered.cutoff = cutoff;
        remembered.q = q;
        remembered.sampleRate = sampleRate;
    }

    return remembered.terms;
}

bool BiQuadFilter::RememberedTerms::matches (float newCutoff, float newQ, double newSampleRate) const
{
    // Bit for bit, so that even a NaN or a signed zero only reuses its own result.
    return valid
        && std::memcmp (&cutoff, &newCutoff, sizeof (float)) == 0
        && std::memcmp (&q, &newQ, sizeof (float)) == 0
        && std::memcmp (&sampleRate, &newSampleRate, sizeof (double)) == 0;
}

void BiQuadFilter::computeTerms (float cutoff, float q, double sampleRate, SharedTerms& terms)
{
    const float k = std::tan ((float) (limitCutoff (cutoff, sampleRate) * pi / sampleRate));
    const float kSquared = k * k;
    const float norm = 1.0f / (k / q + 1.0f + kSquared);

    const float a1 = 2.0f * (kSquared - 1.0f) * norm;
    const float a2 = (1.0f - k / q + kSquared) * norm;
    terms = { k, q, norm, a1, a2 };
}

float BiQuadFilter::limitResonance (float q)
{
    if (! (q >= minimumQ)) // a NaN lands here too
        return minimumQ;

    return q > maximumQ ? maximumQ : q;
}

double BiQuadFilter::limitCutoff (float cutoff, double sampleRate)
{
    double limited = (double) cutoff;

    if (! (limited >= minimumCutoff))
        limited = minimumCutoff;

    // Applied last, so a device slower than 40.8 Hz still gets a cutoff below half its rate.
    return std::min (limited, maximumCutoffPerRate * sampleRate);
}
