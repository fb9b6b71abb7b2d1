// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** Asks, on a message-thread timer, for a program change the engine has noted and
    hands a pending one on. The audio thread only records the number; selecting the
    preset means files and widgets, so it happens here. */
class ProgramChangePoller : private juce::Timer
{
public:
    /** `take` returns the pending program or -1; `select` is called with each one taken. */
    ProgramChangePoller (std::function<int()> take, std::function<void (int)> select);
    ~ProgramChangePoller() override;

    static constexpr int pollMs = 20;

private:
    void timerCallback() override;

    std::function<int()> takeProgram;
    std::function<void (int)> selectProgram;

    JUCE_DECLARE_NON_COPYABLE (ProgramChangePoller)
};
