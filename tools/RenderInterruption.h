// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

/** Ctrl-C, SIGTERM, SIGHUP, SIGPIPE and SIGXFSZ for kav_render.

    The first signal asks the render to stop; the render looks between blocks and
    between its steps and then returns by itself, writing nothing. Should the program
    not have ended a moment later anyway (stuck opening a named pipe, for instance), it
    is ended then; a second signal ends it at once. Ending it first removes the
    unfinished output file, so that a partial file is never left behind. */
class RenderInterruption
{
public:
    /** How long the program may go on after the first signal. */
    static constexpr unsigned int graceSeconds = 2;

    /** Takes over those signals for the rest of the run. */
    static void install();

    /** Whether a signal has asked the render to stop. */
    static bool requested();

    /** The first signal received, 0 while there was none. */
    static int signalNumber();

    /** The file to remove should a signal end the program, or juce::File() for none.
        Message thread only, not while a signal is being handled. */
    static void setUnfinishedFile (const juce::File& file);

    /** The render has returned: a pending forced end is called off. */
    static void finished();
};
