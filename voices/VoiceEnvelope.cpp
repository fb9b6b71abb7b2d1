// SPDX-License-Identifier: GPL-3.0-or-later
#include "VoiceEnvelope.h"

#include <cmath>

// Each expression below is the one STK 4.6 evaluates, in its order, with sampleRate in
// the place of Stk::sampleRate(). A time of zero or less changes nothing, as in STK
// (which also prints a warning; the audio thread prints nothing).

namespace
{
    bool isUsableRate (double rate) { return rate > 0.0 && std::isfinite (rate); }
}

VoiceEnvelope::VoiceEnvelope (double rate)
    : sampleRate (isUsableRate (rate) ? rate : 44100.0)   // STK's default
{
    ignoreSampleRateChange (true);
}

void VoiceEnvelope::setSampleRate (double newRate)
{
    if (! isUsableRate (newRate) || newRate == sampleRate)
        return;

    const double oldRate = sampleRate;
    attackRate_ = oldRate * attackRate_ / newRate;
    decayRate_ = oldRate * decayRate_ / newRate;
    releaseRate_ = oldRate * releaseRate_ / newRate;
    sampleRate = newRate;
}

void VoiceEnvelope::setAttackTime (double time)
{
    if (time <= 0.0)
        return;

    attackRate_ = 1.0 / (time * sampleRate);
}

void VoiceEnvelope::setDecayTime (double time)
{
    if (time <= 0.0)
        return;

    decayRate_ = (1.0 - sustainLevel_) / (time * sampleRate);
}

void VoiceEnvelope::setReleaseTime (double time)
{
    if (time <= 0.0)
        return;

    releaseRate_ = sustainLevel_ / (time * sampleRate);
    releaseTime_ = time;
}

void VoiceEnvelope::setAllTimes (double attackTime, double decayTime, double sustainLevel, double releaseTime)
{
    setAttackTime (attackTime);
    setSustainLevel (sustainLevel);
    setDecayTime (decayTime);
    setReleaseTime (releaseTime);
}

void VoiceEnvelope::keyOff()
{
    target_ = 0.0;
    state_ = RELEASE;

    // Only where a time was set rather than a rate, as in STK.
    if (releaseTime_ > 0.0)
        releaseRate_ = value_ / (releaseTime_ * sampleRate);
}

void VoiceEnvelope::takeStateFrom (const VoiceEnvelope& other) noexcept
{
    sampleRate = other.sampleRate;
    state_ = other.state_;
    value_ = other.value_;
    target_ = other.target_;
    attackRate_ = other.attackRate_;
    decayRate_ = other.decayRate_;
    releaseRate_ = other.releaseRate_;
    releaseTime_ = other.releaseTime_;
    sustainLevel_ = other.sustainLevel_;
    lastFrame_[0] = other.lastFrame_[0];
}

void VoiceEnvelope::rest() noexcept
{
    state_ = IDLE;
    value_ = 0.0;
    target_ = 0.0;
    lastFrame_[0] = 0.0;
}
