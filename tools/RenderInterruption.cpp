// SPDX-License-Identifier: GPL-3.0-or-later
#include "RenderInterruption.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace
{
    volatile std::sig_atomic_t firstSignal = 0;

    // The path as plain bytes, since a signal handler may only unlink, not ask a
    // juce::File. The flag says whether the bytes are whole.
    char unfinishedPath[4096] = {};
    std::atomic<bool> hasUnfinishedFile { false };
    static_assert (std::atomic<bool>::is_always_lock_free, "read inside a signal handler");

    /** Async-signal-safe throughout: unlink, sigprocmask, signal, raise, _exit. */
    [[noreturn]] void endNow (int signalNumber)
    {
        if (hasUnfinishedFile.load())
            ::unlink (unfinishedPath);

        // End as the signal itself would have, so the caller sees which one it was.
        sigset_t blocked;
        sigemptyset (&blocked);
        sigaddset (&blocked, signalNumber);
        ::sigprocmask (SIG_UNBLOCK, &blocked, nullptr);
        std::signal (signalNumber, SIG_DFL);
        std::raise (signalNumber);
        ::_exit (128 + signalNumber);
    }

    void onSignal (int signalNumber)
    {
        if (signalNumber == SIGALRM)
            endNow (firstSignal != 0 ? (int) firstSignal : SIGTERM);

        if (firstSignal != 0)
            endNow (signalNumber);

        firstSignal = signalNumber;
        ::alarm (RenderInterruption::graceSeconds);
    }

    void handle (int signalNumber)
    {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction (signalNumber, &action, nullptr);
    }
}

void RenderInterruption::install()
{
    // A closed terminal, a reader gone from a pipe and a file size limit all end the
    // program by default, which would leave the temporary file behind.
    for (int signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGALRM })
        handle (signalNumber);
}

bool RenderInterruption::requested()
{
    return firstSignal != 0;
}

int RenderInterruption::signalNumber()
{
    return (int) firstSignal;
}

void RenderInterruption::setUnfinishedFile (const juce::File& file)
{
    hasUnfinishedFile.store (false);

    const auto path = file.getFullPathName();

    if (path.isEmpty() || (size_t) path.getNumBytesAsUTF8() >= sizeof (unfinishedPath))
        return;

    std::memcpy (unfinishedPath, path.toRawUTF8(), (size_t) path.getNumBytesAsUTF8() + 1);
    hasUnfinishedFile.store (true);
}

void RenderInterruption::finished()
{
    ::alarm (0);
}
