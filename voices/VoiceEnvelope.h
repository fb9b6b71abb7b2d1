// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stk/ADSR.h>

/** STK's linear ADSR, counting its times in samples of a rate of its own instead of
    STK's one process-wide rate, so engines running at different rates in one process
    (a plug-in loaded twice, one instance bouncing at another rate) each time their
    envelopes by their own device.

    Everything that turns a time into a rate is STK's own arithmetic, operation for
    operation, with this envelope's rate where STK reads its global one; ticking,
    keyOn() and the sustain level are STK's code itself. A new rate rescales the
    running rates exactly as STK's sample-rate alert does, and STK's alerts leave this
    envelope alone: a Stk::setSampleRate() from anywhere in the process changes nothing
    here. tests/voices/VoiceEnvelopeTest.cpp holds it to stk::ADSR bit for bit.

    The setters hide stk::ADSR's, which are not virtual: use it as a VoiceEnvelope. */
class VoiceEnvelope : public stk::ADSR
{
public:
    explicit VoiceEnvelope (double sampleRate);

    double getSampleRate() const noexcept { return sampleRate; }

    /** From the next tick on, times count in samples of `newRate`; the rates of a
        running attack, decay or release are rescaled so that each keeps its length in
        seconds. A rate that is not positive or not finite is ignored. */
    void setSampleRate (double newRate);

    void setAttackTime (double seconds);
    void setDecayTime (double seconds);
    void setReleaseTime (double seconds);
    void setAllTimes (double attackSeconds, double decaySeconds, double sustainLevel, double releaseSeconds);

    /** Release from the current value, over the release time when one was set. */
    void keyOff();

    /** Takes the other envelope's rate, stage, level, target, rates and sustain level,
        when a note passes between voices. stk::ADSR's own assignment frees and
        reallocates its last-output frame, which the audio thread may not do: this only
        copies numbers. */
    void takeStateFrom (const VoiceEnvelope& other) noexcept;

    /** Idle at 0, as a new envelope stands; the rate, rates and sustain level stay. */
    void rest() noexcept;

private:
    double sampleRate;
};
