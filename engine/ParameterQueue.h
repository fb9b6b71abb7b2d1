// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ParameterChange.h"

#include <juce_core/juce_core.h>

/** A lock-free single-producer, single-consumer ring of ParameterChange messages.
    1024 slots, of which the FIFO keeps one free: at most 1023 messages wait. */
class ParameterQueue
{
public:
    static constexpr int numSlots = 1024;

    /** Copies one message in. Returns false (and drops the message) when the queue is full. */
    bool push (const ParameterChange& change) noexcept;

    /** Copies the oldest message out. Returns false when the queue is empty. */
    bool pop (ParameterChange& change) noexcept;

    int getNumReady() const noexcept { return fifo.getNumReady(); }

private:
    juce::AbstractFifo fifo { numSlots };
    ParameterChange slots[numSlots];
};
