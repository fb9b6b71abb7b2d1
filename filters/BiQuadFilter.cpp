#include "BiQuadFilter.h"

#include "BlockTangent.h"

#include "engine/ParameterSet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

BiQuadFilter::BiQuadFilter (ParameterSet& p)
    : parameters (p)
{
}

float BiQuadFilter::getQ()
{
    return parameters.filterQ->currentValue();
}

float BiQuadFilter::getSampleRate()
{
    return parameters.deviceSampleRate->currentValue();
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

float BiQuadFilter::tangentArgument (float cutoff, double sampleRate)
{
    return (float) (limitCutoff (cutoff, sampleRate) * pi / sampleRate);
}

void BiQuadFilter::computeTerms (float cutoff, float q, double sampleRate, SharedTerms& terms)
{
    const float argument = tangentArgument (cutoff, sampleRate);
    float k;
    BlockTangent::compute (&argument, &k, 1);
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

//==============================================================================
void BiQuadFilter::filterSweep (const float* cutoffs, const float* resonanceReads, const float* rateReads,
                                float* samples, int count)
{
    jassert (count <= maxRun);

    if (count <= 0)
        return;

    TermRun run;
    double sampleRates[maxRun];

    for (int i = 0; i < count; ++i)
    {
        run.q[i] = limitResonance (resonanceReads[i]);
        sampleRates[i] = (double) rateReads[i];
    }

    // While nothing moves (the envelope in sustain, or a sweep with nowhere to go),
    // setCutoff() would reuse its remembered terms for every sample; so does this.
    if (repeatsRemembered (cutoffs, run.q, sampleRates, count))
    {
        const auto& t = remembered.terms;
        run.k[0] = t.k; run.q[0] = t.q; run.norm[0] = t.norm; run.a1[0] = t.a1; run.a2[0] = t.a2;
        feedForward (run, 1);
        coefficients = { run.b0[0], run.b1[0], run.b2[0], run.a1[0], run.a2[0] };
        filterSteady (samples, count);
        return;
    }

    // Otherwise the terms of every sample, each stage for the whole stretch; a sample
    // that repeats its neighbour's inputs gets the same terms it would have reused.
    tangentArguments (cutoffs, sampleRates, run.k, count);
    BlockTangent::compute (run.k, run.k, count);
    finishTerms (run, count);
    feedForward (run, count);
    runRecurrence (run, samples, count);

    const int last = count - 1;
    coefficients = { run.b0[last], run.b1[last], run.b2[last], run.a1[last], run.a2[last] };
    remembered.valid = true;
    remembered.cutoff = cutoffs[last];
    remembered.q = run.q[last];
    remembered.sampleRate = sampleRates[last];
    remembered.terms = { run.k[last], run.q[last], run.norm[last], run.a1[last], run.a2[last] };
}

bool BiQuadFilter::repeatsRemembered (const float* cutoffs, const float* qs, const double* sampleRates, int count) const
{
    if (! remembered.valid)
        return false;

    for (int i = 0; i < count; ++i)
        if (! remembered.matches (cutoffs[i], qs[i], sampleRates[i]))
            return false;

    return true;
}

void BiQuadFilter::tangentArguments (const float* cutoffs, const double* sampleRates, float* arguments, int count)
{
    // tangentArgument() two at a time, without branches: the selects keep the answers
    // limitCutoff() gives for NaN and for ties.
    typedef double Doubles __attribute__ ((vector_size (16)));
    int i = 0;

    for (; i + 2 <= count; i += 2)
    {
        Doubles sampleRate;
        std::memcpy (&sampleRate, sampleRates + i, sizeof sampleRate);
        Doubles limited = { (double) cutoffs[i], (double) cutoffs[i + 1] };
        limited = limited >= minimumCutoff ? limited : Doubles {} + minimumCutoff;
        const Doubles highest = maximumCutoffPerRate * sampleRate;
        limited = highest < limited ? highest : limited;
        const Doubles argument = limited * pi / sampleRate;
        arguments[i] = (float) argument[0];
        arguments[i + 1] = (float) argument[1];
    }

    for (; i < count; ++i)
        arguments[i] = tangentArgument (cutoffs[i], sampleRates[i]);
}

void BiQuadFilter::finishTerms (TermRun& run, int count)
{
    // computeTerms() for a stretch, operation for operation.
    for (int i = 0; i < count; ++i)
    {
        const float k = run.k[i], q = run.q[i];
        const float kSquared = k * k;
        const float norm = 1.0f / (k / q + 1.0f + kSquared);
        run.norm[i] = norm;
        run.a1[i] = 2.0f * (kSquared - 1.0f) * norm;
        run.a2[i] = (1.0f - k / q + kSquared) * norm;
    }
}

void BiQuadFilter::runRecurrence (const TermRun& run, float* samples, int count)
{
    // outputFiltered() with each sample's own coefficients.
    float px1 = x1, px2 = x2, py1 = y1, py2 = y2;

    for (int i = 0; i < count; ++i)
    {
        const float input = samples[i];
        const float feedForwardSum = run.b0[i] * input + run.b1[i] * px1 + run.b2[i] * px2;
        const float feedBackSum = run.a1[i] * py1 + run.a2[i] * py2;
        const float output = feedForwardSum - feedBackSum;

        px2 = px1;
        px1 = input;
        py2 = py1;
        py1 = output;
        samples[i] = output;
    }

    x1 = px1; x2 = px2; y1 = py1; y2 = py2;
}

void BiQuadFilter::filterSteady (float* samples, int count)
{
    // outputFiltered() with the history in locals, so it need not go through memory.
    const auto c = coefficients;
    float px1 = x1, px2 = x2, py1 = y1, py2 = y2;

    for (int i = 0; i < count; ++i)
    {
        const float input = samples[i];
        const float output = (c.b0 * input + c.b1 * px1 + c.b2 * px2) - (c.a1 * py1 + c.a2 * py2);
        px2 = px1;
        px1 = input;
        py2 = py1;
        py1 = output;
        samples[i] = output;
    }

    x1 = px1; x2 = px2; y1 = py1; y2 = py2;
}
