// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>

/** A one-line progress bar, drawn only when the stream is a terminal so that pipes
    and log files get nothing but the summary. */
class ProgressDisplay
{
public:
    explicit ProgressDisplay (std::FILE* stream);

    /** Redraws the bar when the shown percentage changes; fraction runs 0..1. */
    void update (double fraction);

    /** Wipes the bar so the next output starts on a clean line. */
    void finish();

private:
    std::FILE* const stream;
    const bool shown;
    int lastPercent = -1;
};
