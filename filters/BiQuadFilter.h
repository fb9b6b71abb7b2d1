// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class ParameterSet;

/** One second-order section, direct form I, in single precision. The voice runs one
    of these per sample; LPF, HPF and BPF differ only in their feed-forward
    coefficients (feedForward()).

    The section is evaluated here rather than by stk::BiQuad::tick, which works in
    double precision: the instrument's sound is defined by the float arithmetic below.

    Audio thread only, apart from construction and destruction. Allocates nothing. */
class BiQuadFilter
{
public:
    struct Coefficients
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f; ///< feed-forward
        float a1 = 0.0f, a2 = 0.0f;            ///< feedback, a0 being 1
    };

    /** Starts as a pass-through with an empty history. */
    explicit BiQuadFilter (ParameterSet& parameters);
    virtual ~BiQuadFilter() = default;

    /** Computes and stores the coefficients for a cutoff in Hz. The history stays, so
        they may change on every sample without the click a cleared history would make. */
    void setCutoff (float cutoff);

    /** One smoothing read of filterQ: every call moves the resonance one step. */
    float getQ();

    /** The running device's rate in Hz. */
    float getSampleRate();

    /** Filters one sample. */
    float outputFiltered (float input) { return step (coefficients, input, history); }

    /** The longest stretch filterSweep() and filterSteady() take at once. */
    static constexpr int maxRun = 64;

    /** Filters `count` (at most maxRun) samples in place, setting the cutoff to cutoffs[i]
        before sample i: the same coefficients and arithmetic as setCutoff() and
        outputFiltered() taken in turn, but each stage for the whole stretch at once, so
        the tangents and divisions of neighbouring samples are worked out together.
        The caller takes the two reads setCutoff() would take for each sample, getQ()
        then getSampleRate(), in that order, and passes their values, so that the reads
        can run alongside its own per-sample work. */
    void filterSweep (const float* cutoffs, const float* resonanceReads, const float* rateReads,
                      float* samples, int count);

    /** Filters `count` samples in place with the coefficients in force. */
    void filterSteady (float* samples, int count);

    /** Forgets the history; the coefficients stay. */
    void clearFilter();

    Coefficients getCoefficients() const { return coefficients; }

protected:
    /** The terms every response type shares, for one cutoff: K = tan (pi fc / fs), the
        resonance the terms were built with, the normaliser 1 / (K/Q + 1 + K^2) and the
        two feedback coefficients. */
    struct SharedTerms
    {
        float k, q, norm, a1, a2;
    };

    /** The shared terms of each sample of a stretch, with the feed-forward coefficients
        each response type derives from them. */
    struct TermRun
    {
        float k[maxRun], q[maxRun], norm[maxRun], a1[maxRun], a2[maxRun];
        float b0[maxRun], b1[maxRun], b2[maxRun];
    };

    /** Fills b0, b1 and b2 of the first `count` samples from their shared terms: the
        type's own coefficients, for one sample (setCutoff()) or a stretch. */
    virtual void feedForward (TermRun& run, int count) const = 0;

private:
    /** The inputs and outputs before the next sample, newest first. */
    struct History
    {
        float x1 = 0.0f, x2 = 0.0f;
        float y1 = 0.0f, y2 = 0.0f;
    };

    /** One sample of the section: its output, with the history moved on by it. Every
        way of filtering goes through this, so all of them share its arithmetic. */
    static float step (const Coefficients& c, float input, History& h)
    {
        const float feedForward = c.b0 * input + c.b1 * h.x1 + c.b2 * h.x2;
        const float feedBack = c.a1 * h.y1 + c.a2 * h.y2;
        const float output = feedForward - feedBack;

        h.x2 = h.x1;
        h.x1 = input;
        h.y2 = h.y1;
        h.y1 = output;
        return output;
    }

    /** Takes one resonance read and builds the shared terms for a cutoff. The result
        stays valid until the next call. */
    const SharedTerms& computeSharedTerms (float cutoff);

    /** Puts in force the coefficients of one sample's terms: the feedback ones as they
        are, the feed-forward ones as the type derives them. */
    void useTerms (const SharedTerms& terms);

    static float limitResonance (float q);
    static double limitCutoff (float cutoff, double sampleRate);
    static float tangentArgument (float cutoff, double sampleRate);
    static void tangentArguments (const float* cutoffs, const double* sampleRates, float* arguments, int count);
    static void computeTerms (float cutoff, float q, double sampleRate, SharedTerms& terms);
    static void finishTerms (TermRun& run, int count);
    bool repeatsRemembered (const float* cutoffs, const float* qs, const double* sampleRates, int count) const;
    void runRecurrence (const TermRun& run, float* samples, int count);

    /** The inputs and result of the last term computation. While the envelope holds the
        cutoff still (sustain, or a depth of 0) the same inputs come back sample after
        sample, and the tangent and divisions need not be worked out again. */
    struct RememberedTerms
    {
        bool valid = false;
        float cutoff = 0.0f, q = 0.0f;
        double sampleRate = 0.0;
        SharedTerms terms {};

        bool matches (float cutoff, float q, double sampleRate) const;
    };

    Coefficients coefficients;
    RememberedTerms remembered;
    History history;
    ParameterSet& parameters;
};
