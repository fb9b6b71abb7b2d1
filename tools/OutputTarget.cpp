// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputTarget.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** 0, or the errno of the failed stat. */
    int statOf (const juce::File& file, struct stat& info)
    {
        const auto path = file.getFullPathName();
        return ::stat (path.toRawUTF8(), &info) == 0 ? 0 : errno;
    }

    juce::String inMegabytes (juce::int64 bytes)
    {
        return juce::String ((double) bytes / (1024.0 * 1024.0), 1) + " MB";
    }
}

juce::Result OutputTarget::check (const juce::File& destination, const juce::Array<juce::File>& inputs)
{
    struct stat target {};

    if (const auto error = statOf (destination, target); error != 0)
    {
        // Nothing there (or a link to nothing): the rename creates the file. A folder
        // that is missing or a file is named when the file is made; any other reason
        // (a name too long, a folder that may not be searched) is the system's.
        if (error == ENOENT || error == ENOTDIR)
            return juce::Result::ok();

        return juce::Result::fail ("cannot be written (" + juce::String (std::strerror (error)) + ")");
    }

    if (S_ISDIR (target.st_mode))
        return juce::Result::fail ("is a folder");

    if (! S_ISREG (target.st_mode))
        return juce::Result::fail ("is not a regular file (a device, pipe or socket is never replaced)");

    for (const auto& input : inputs)
    {
        struct stat read {};

        if (statOf (input, read) == 0 && read.st_dev == target.st_dev && read.st_ino == target.st_ino)
            return juce::Result::fail ("is the input file " + input.getFullPathName().quoted() + " itself");
    }

    // Root may write anything, so the permission bits are asked as well: a file nobody
    // may write was made so on purpose.
    if ((target.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0
         || ::access (destination.getFullPathName().toRawUTF8(), W_OK) != 0)
        return juce::Result::fail ("is read-only");

    return juce::Result::ok();
}

juce::Result OutputTarget::checkSpace (const juce::File& destination, juce::int64 bytesNeeded)
{
    const auto folder = destination.getParentDirectory();

    // A missing folder is reported when the file is opened.
    if (! folder.isDirectory())
        return juce::Result::ok();

    const auto bytesFree = folder.getBytesFreeOnVolume();

    if (bytesNeeded > bytesFree)
        return juce::Result::fail ("would need " + inMegabytes (bytesNeeded) + " but its disk has "
                                   + inMegabytes (bytesFree) + " free");

    return juce::Result::ok();
}
