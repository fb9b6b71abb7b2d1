// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgressDisplay.h"

#include <algorithm>
#include <unistd.h>

namespace
{
    constexpr int barWidth = 40;
}

ProgressDisplay::ProgressDisplay (std::FILE* s)
    : stream (s),
      shown (s != nullptr && isatty (fileno (s)) != 0)
{
}

void ProgressDisplay::update (double fraction)
{
    if (! shown)
        return;

    // Values outside 0..1 draw an empty or full bar; the cast truncates, so 0.999 shows 99% and
    // 100% appears only at 1.0.
    const int percent = (int) (std::clamp (fraction, 0.0, 1.0) * 100.0);

    if (percent == lastPercent)
        return;

    lastPercent = percent;
    // Each column stands for 2.5%: 37% fills 37 * 40 / 100 = 14 columns.
    const int filled = percent * barWidth / 100;

    char bar[barWidth + 1];
    std::fill (bar, bar + filled, '#');
    std::fill (bar + filled, bar + barWidth, ' ');
    bar[barWidth] = '\0';

    std::fprintf (stream, "\r[%s] %3d%%", bar, percent);
    std::fflush (stream);
}

void ProgressDisplay::finish()
{
    if (! shown || lastPercent < 0)
        return;

    // The bar line is barWidth + 7 wide: two brackets, a space, the three-digit percentage and the
    // percent sign.
    std::fprintf (stream, "\r%*s\r", barWidth + 7, "");
    std::fflush (stream);
    lastPercent = -1;
}
