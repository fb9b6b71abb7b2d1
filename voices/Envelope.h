#pragma once

#include <stk/ADSR.h>

/** STK's ADSR envelope with two operations it lacks that the audio thread needs when a
    note passes between voices: copying where another envelope stands, and returning to
    rest as a new envelope stands. stk::ADSR's own assignment frees and reallocates its
    last-output frame, which the audio thread may not do; these only copy numbers. */
class Envelope : public stk::ADSR
{
public:
    /** Takes the other envelope's stage, level, target, rates and sustain level. */
    void takeStateFrom (const Envelope& other) noexcept;

    /** Idle at 0, as a new envelope stands; the rates and sustain level stay. */
    void rest() noexcept;
};
