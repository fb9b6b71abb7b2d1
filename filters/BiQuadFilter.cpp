#include "BiQuadFilter.h"

#include "BlockTangent.h"

#include "engine/Audio.h"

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
namespace
{
    std::uint32_t bitsOf (float x)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }

    std::uint64_t bitsOf (double x)
    {
        std::uint64_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }
}

void BiQuadFilter::filterSweep (const float* cutoffs, float* samples, int count)
{
    jassert (count <= maxRun);

    // Entry 0 holds the remembered terms; a sample whose cutoff, resonance and rate repeat
    // those of the sample before, bit for bit, shares its entry, as setCutoff() would
    // reuse them. Either way the coefficients are the same.
    TermRun run;
    float entryCutoff[maxRun + 1] = {};
    double entryRate[maxRun + 1] = {};
    unsigned char entryOf[maxRun];

    int entries = 1;
    run.k[0] = remembered.terms.k;
    run.q[0] = remembered.terms.q;
    run.norm[0] = remembered.terms.norm;
    run.a1[0] = remembered.terms.a1;
    run.a2[0] = remembered.terms.a2;

    bool haveLast = remembered.valid;
    std::uint32_t lastCutoff = bitsOf (remembered.cutoff), lastQ = bitsOf (remembered.q);
    std::uint64_t lastRate = bitsOf (remembered.sampleRate);

    // The same two reads per sample, in the same order, as setCutoff() takes them
    // through getQ() and getSampleRate().
    FloatParameter& resonance = *audio.filterQ;
    FloatParameter& deviceRate = *audio.deviceSampleRate;

    for (int i = 0; i < count; ++i)
    {
        const float q = limitResonance (resonance.currentValue());
        const double sampleRate = (double) deviceRate.currentValue();

        const std::uint32_t cutoffBits = bitsOf (cutoffs[i]), qBits = bitsOf (q);
        const std::uint64_t rateBits = bitsOf (sampleRate);

        if (! (haveLast && cutoffBits == lastCutoff && qBits == lastQ && rateBits == lastRate))
        {
            entryCutoff[entries] = cutoffs[i];
            entryRate[entries] = sampleRate;
            run.q[entries] = q;
            ++entries;
            haveLast = true;
            lastCutoff = cutoffBits;
            lastQ = qBits;
            lastRate = rateBits;
        }

        entryOf[i] = (unsigned char) (entries - 1);
    }

    const int fresh = entries - 1;

    tangentArguments (entryCutoff + 1, entryRate + 1, run.k + 1, fresh);

    BlockTangent::compute (run.k + 1, run.k + 1, fresh);
    finishTerms (run, 1, fresh);
    feedForward (run, 0, entries);

    runRecurrence (run, entryOf, samples, count);

    if (count > 0)
    {
        const int last = entryOf[count - 1];
        coefficients = { run.b0[last], run.b1[last], run.b2[last], run.a1[last], run.a2[last] };
    }

    if (fresh > 0)
    {
        remembered.valid = true;
        remembered.cutoff = entryCutoff[fresh];
        remembered.q = run.q[fresh];
        remembered.sampleRate = entryRate[fresh];
        remembered.terms = { run.k[fresh], run.q[fresh], run.norm[fresh], run.a1[fresh], run.a2[fresh] };
    }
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

void BiQuadFilter::finishTerms (TermRun& run, int first, int count)
{
    // computeTerms() for a stretch, operation for operation.
    for (int e = first; e < first + count; ++e)
    {
        const float k = run.k[e], q = run.q[e];
        const float kSquared = k * k;
        const float norm = 1.0f / (k / q + 1.0f + kSquared);
        run.norm[e] = norm;
        run.a1[e] = 2.0f * (kSquared - 1.0f) * norm;
        run.a2[e] = (1.0f - k / q + kSquared) * norm;
    }
}

void BiQuadFilter::runRecurrence (const TermRun& run, const unsigned char* entryOf, float* samples, int count)
{
    float px1 = x1, px2 = x2, py1 = y1, py2 = y2;

    for (int i = 0; i < count; ++i)
    {
        const int e = entryOf[i];
        const float input = samples[i];
        const float feedForwardSum = run.b0[e] * input + run.b1[e] * px1 + run.b2[e] * px2;
        const float feedBackSum = run.a1[e] * py1 + run.a2[e] * py2;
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
    for (int i = 0; i < count; ++i)
        samples[i] = outputFiltered (samples[i]);
}
