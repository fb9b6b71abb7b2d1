// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParameterQueue.h"

bool ParameterQueue::push (const ParameterChange& change) noexcept
{
    int start1, size1, start2, size2;
    fifo.prepareToWrite (1, start1, size1, start2, size2);

    // Asking for one slot returns it either before the ring's end (size1) or wrapped to its start
    // (size2); both sizes are zero when the queue is full.
    if (size1 == 1)
        slots[start1] = change;
    else if (size2 == 1)
        slots[start2] = change;

    // A full queue finishes zero slots, so the count stays unchanged and the message is dropped.
    fifo.finishedWrite (size1 + size2);
    return size1 + size2 == 1;
}

bool ParameterQueue::pop (ParameterChange& change) noexcept
{
    int start1, size1, start2, size2;
    fifo.prepareToRead (1, start1, size1, start2, size2);

    if (size1 == 1)
        change = slots[start1];
    else if (size2 == 1)
        change = slots[start2];

    // Finishing zero slots on an empty queue leaves the read position where it was.
    fifo.finishedRead (size1 + size2);
    return size1 + size2 == 1;
}
