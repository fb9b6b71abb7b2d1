// SPDX-License-Identifier: GPL-3.0-or-later
#include "StepFlashRelay.h"

StepFlashRelay::StepFlashRelay (FlashFunction flashFunction) : flash (std::move (flashFunction))
{
    startTimerHz (pollHz);
}

StepFlashRelay::~StepFlashRelay()
{
    stopTimer();
}

void StepFlashRelay::mark (int step) noexcept
{
    // The range check keeps the shift inside the 32-bit word, and fetch_or only adds bits, so
    // marking a step twice before serve() still flashes it once.
    if (juce::isPositiveAndBelow (step, maxSteps))
        marks.fetch_or (std::uint32_t { 1 } << step, std::memory_order_relaxed);
}

void StepFlashRelay::serve()
{
    // Taking and clearing every bit in one exchange means a mark set while this loop runs waits
    // for the next tick and is not lost.
    const auto marked = marks.exchange (0, std::memory_order_relaxed);

    // For example, marked = 0b101 flashes step 0, then step 2.
    for (int step = 0; step < maxSteps; ++step)
        if ((marked & (std::uint32_t { 1 } << step)) != 0 && flash != nullptr)
            flash (step);
}

void StepFlashRelay::timerCallback()
{
    serve();
}
