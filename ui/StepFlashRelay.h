// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>

/** Carries "step s has just sounded" from the audio thread to the message thread
    without ever making the audio thread wait: mark() only sets the step's bit in one
    atomic word, and a timer on the message thread takes all bits at once and hands
    each marked step, lowest first, to the flash function.

    Posting a message or taking the message-manager lock would both lock, so the
    message thread polls instead. A step marked again before it was served flashes
    once; marks left when the relay is destroyed are dropped. */
class StepFlashRelay : private juce::Timer
{
public:
    using FlashFunction = std::function<void (int step)>;

    static constexpr int maxSteps = 32;
    /** Fast enough that a flash follows its note within a frame or two of the screen. */
    static constexpr int pollHz = 60;

    /** Message thread. Starts polling at once. */
    explicit StepFlashRelay (FlashFunction flash);
    ~StepFlashRelay() override;

    /** Any thread, the audio thread included: never blocks, allocates or locks. A step
        outside 0..maxSteps - 1 is ignored. */
    void mark (int step) noexcept;

    /** Message thread: flashes every marked step and clears the marks. */
    void serve();

private:
    void timerCallback() override;

    std::atomic<std::uint32_t> marks { 0 };
    static_assert (std::atomic<std::uint32_t>::is_always_lock_free, "the audio thread must not lock");

    FlashFunction flash;

    JUCE_DECLARE_NON_COPYABLE (StepFlashRelay)
};
