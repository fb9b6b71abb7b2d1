#pragma once

/** The double-precision sine STK's band-limited saw and square take twice a sample,
    worked out for a whole stretch of arguments at once.

    The generators' sound is defined by the C library's sin, so every result here is
    that sin's, bit for bit.

    Any thread; allocates nothing, keeps no state. */
class BlockSine
{
public:
    /** sines[i] = std::sin (arguments[i]) for i < count. The arrays may be the same. */
    static void compute (const double* arguments, double* sines, int count);
};
