#pragma once

class ParameterSet;

/** One second-order section, direct form I, in single precision. The voice runs one
    of these per sample; LPF, HPF and BPF differ only in how they turn a cutoff into
    coefficients.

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

    /** Computes and stores the coefficients for a cutoff in Hz. */
    virtual void setCutoff (float cutoff) = 0;

    /** One smoothing read of filterQ: every call moves the resonance one step. */
    float getQ();

    /** The running device's rate in Hz. */
    float getSampleRate();

    /** Replaces the coefficients and keeps the history, so they may change on every
        sample without the click a cleared history would make. */
    void setCoeffs (float b0, float b1, float b2, float a1, float a2);

    /** Filters one sample. Defined here so the voice's per-sample loop can inline it. */
    float outputFiltered (float input)
    {
        const auto& c = coefficients;
        const float feedForward = c.b0 * input + c.b1 * x1 + c.b2 * x2;
        const float feedBack = c.a1 * y1 + c.a2 * y2;
        const float output = feedForward - feedBack;

        x2 = x1;
        x1 = input;
        y2 = y1;
        y1 = output;
        return output;
    }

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

    /** Takes one resonance read and builds the shared terms for a cutoff. The result
        stays valid until the next call. */
    const SharedTerms& computeSharedTerms (float cutoff);

    /** The shared terms of each sample of a stretch, with the feed-forward coefficients
        each response type derives from them. */
    struct TermRun
    {
        float k[maxRun], q[maxRun], norm[maxRun], a1[maxRun], a2[maxRun];
        float b0[maxRun], b1[maxRun], b2[maxRun];
    };

    /** Fills b0, b1 and b2 of the first `count` samples from their shared terms, with
        exactly the arithmetic of the type's setCutoff(). */
    virtual void feedForward (TermRun& run, int count) const = 0;

private:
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
    float x1 = 0.0f, x2 = 0.0f; // input history, newest first
    float y1 = 0.0f, y2 = 0.0f; // output history, newest first
    ParameterSet& parameters;
};
