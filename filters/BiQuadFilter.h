#pragma once

class Audio;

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
    explicit BiQuadFilter (Audio& audio);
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

    /** Filters one sample. */
    float outputFiltered (float input);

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

    /** Takes one resonance read and builds the shared terms for a cutoff. */
    SharedTerms computeSharedTerms (float cutoff);

private:
    static float limitResonance (float q);
    static double limitCutoff (float cutoff, double sampleRate);

    Coefficients coefficients;
    float x1 = 0.0f, x2 = 0.0f; // input history, newest first
    float y1 = 0.0f, y2 = 0.0f; // output history, newest first
    Audio& audio;
};
