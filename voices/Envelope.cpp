/*
 * Copies another envelope's stage, level, target, rates and sustain level one number at a time, or
 * sets it idle at zero.
 */
#include "Envelope.h"

void Envelope::takeStateFrom (const Envelope& other) noexcept
{
    state_ = other.state_;
    value_ = other.value_;
    target_ = other.target_;
    attackRate_ = other.attackRate_;
    decayRate_ = other.decayRate_;
    releaseRate_ = other.releaseRate_;
    releaseTime_ = other.releaseTime_;
    sustainLevel_ = other.sustainLevel_;
    // Only the sample is copied; the output frame itself stays in place.
    lastFrame_[0] = other.lastFrame_[0];
}

void Envelope::rest() noexcept
{
    state_ = IDLE;
    value_ = 0.0;
    target_ = 0.0;
    lastFrame_[0] = 0.0;
}
