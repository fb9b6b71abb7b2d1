// SPDX-License-Identifier: GPL-3.0-or-later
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

void BiQuadFilter::setCutoff (float cutoff)
{
    useTerms (computeSharedTerms (cutoff));
}

void BiQuadFilter::useTerms (const SharedTerms& t)
{
    // A stretch of one sample, so the type states its coefficients once.
    TermRun run;
    run.k[0] = t.k; run.q[0] = t.q; run.norm[0] = t.norm; run.a1[0] = t.a1; run.a2[0] = t.a2;
    feedForward (run, 1);
    coefficients = { run.b0[0], run.b1[0], run.b2[0], run.a1[0], run.a2[0] };
}

void BiQuadFilter::clearFilter()
{
    history = {};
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
    // A stretch of one sample, so the terms' arithmetic is written once.
    TermRun run;
    const float argument = tangentArgument (cutoff, sampleRate);
    BlockTangent::compute (&argument, run.k, 1);
    run.q[0] = q;
    finishTerms (run, 1);
    terms = { run.k[0], run.q[0], run.norm[0], run.a1[0], run.a2[0] };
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
        useTerms (remembered.terms);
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
    // After the tangents, the terms of each sample: K^2, the normaliser and the two
    // feedback coefficients.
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
    // outputFiltered() with each sample's own coefficients, the history in a local so
    // it need not go through memory.
    History h = history;

    for (int i = 0; i < count; ++i)
        samples[i] = step ({ run.b0[i], run.b1[i], run.b2[i], run.a1[i], run.a2[i] }, samples[i], h);

    history = h;
}

void BiQuadFilter::filterSteady (float* samples, int count)
{
    // outputFiltered() with the coefficients and the history in locals, so they need not
    // go through memory.
    const auto c = coefficients;
    History h = history;

    for (int i = 0; i < count; ++i)
        samples[i] = step (c, samples[i], h);

    history = h;
}
