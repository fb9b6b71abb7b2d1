// SPDX-License-Identifier: GPL-3.0-or-later
// Says whether this C library answers as the one the golden renders were recorded with:
// Debian 12's glibc 2.36, with sin from its FMA build (the processor has FMA and AVX2)
// and its own tanf. Those are the functions the sound is defined by (BlockSine and
// BlockTangent replicate them where, and only where, the library agrees at start-up).
// Exits 0 when it does; otherwise prints why not and exits 77, which CTest takes as a
// skip: the renders' checksums cannot hold with another library's last bits.

#include "filters/BlockTangent.h"
#include "voices/BlockSine.h"

#include <gnu/libc-version.h>

#include <cstdio>
#include <cstring>

int main()
{
    constexpr int skip = 77;
    const char* version = gnu_get_libc_version();

    if (std::strcmp (version, "2.36") != 0)
    {
        std::printf ("the golden renders were recorded with glibc 2.36; this is glibc %s\n", version);
        return skip;
    }

    if (! BlockSine::isAvailable (BlockSine::Path::scalar))
    {
        std::printf ("the golden renders were recorded with glibc 2.36's FMA build of sin; this sin answers otherwise "
                     "(no FMA or AVX2, or GLIBC_TUNABLES turned them off)\n");
        return skip;
    }

    if (! BlockTangent::isAvailable (BlockTangent::Path::scalar))
    {
        std::printf ("the golden renders were recorded with glibc 2.36's tanf; this tanf answers otherwise\n");
        return skip;
    }

    return 0;
}
