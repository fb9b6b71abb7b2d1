// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

/** Counts what the audio callback must never do: touch the heap, or take a lock that is
    not one of the framework's own. Every thread is outside the count until it calls
    enter(); what it does until leave() is counted.

    The process's allocation functions are replaced in this binary to see the heap (or,
    in a sanitizer build, where the sanitizer's runtime owns the heap, its allocation
    hooks are used instead). Locks are seen by replacing pthread_mutex_lock and
    pthread_mutex_trylock, which every JUCE CriticalSection and std::mutex goes
    through; the sanitizers replace those themselves, so locks are counted in plain
    builds only.

    A lock is the framework's when its mutex lies inside an object registered with
    allowLocksIn(): the juce::Synthesiser part of each strip's synthesiser (its voice
    lock). Any other mutex locked inside the count is a lock of
    our own, or one we did not expect. */
class AudioThreadAudit
{
public:
    struct Counts
    {
        long allocations = 0;
        long releases = 0;
        long frameworkLocks = 0;
        long otherLocks = 0;
        const void* firstOtherLock = nullptr;
    };

    static void enter();
    static void leave();

    /** Locks whose mutex lies in [object, object + size) are the framework's own. */
    static void allowLocksIn (const void* object, std::size_t size);
    static void forgetAllowedLocks();

    static Counts read();
    static void resetCounts();

    static bool locksAreCounted();
};
