// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramChangePoller.h"

ProgramChangePoller::ProgramChangePoller (std::function<int()> take, std::function<void (int)> select)
    : takeProgram (std::move (take)), selectProgram (std::move (select))
{
    // Polling starts here, every pollMs (20 ms), and runs until the destructor stops it.
    startTimer (pollMs);
}

ProgramChangePoller::~ProgramChangePoller()
{
    stopTimer();
}

void ProgramChangePoller::timerCallback()
{
    const int program = takeProgram();

    // A negative value means nothing is pending; any other number is passed on, and the select
    // function checks its range.
    if (program >= 0)
        selectProgram (program);
}
