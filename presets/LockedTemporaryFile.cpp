// SPDX-License-Identifier: GPL-3.0-or-later
#include "LockedTemporaryFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    constexpr int attempts = 16;

    juce::String describeErrno (int error) { return std::strerror (error); }
}

LockedTemporaryFile::LockedTemporaryFile (const juce::File& target, NameScheme scheme)
    : destination (target),
      nameFor (scheme)
{
}

LockedTemporaryFile::~LockedTemporaryFile()
{
    remove();
}

juce::Result LockedTemporaryFile::create()
{
    remove();
    moved = false;
    int error = EEXIST;

    // A name that is taken (another write's, or a leftover) is passed over for a new one.
    for (int attempt = 0; attempt < attempts && handle < 0; ++attempt)
    {
        file = destination.getSiblingFile (nameFor (destination, (juce::uint32) juce::Random::getSystemRandom().nextInt()));
        handle = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

        if (handle < 0)
        {
            error = errno;

            if (error != EEXIST)
                break;
        }
        else if (! lockWhileStillNamed())
        {
            ::close (handle);
            handle = -1;
        }
    }

    if (handle < 0)
    {
        file = juce::File();
        return juce::Result::fail (describeErrno (error));
    }

    return juce::Result::ok();
}

bool LockedTemporaryFile::lockWhileStillNamed()
{
    // A write starting in the moment between open and lock may have taken the new file
    // for a leftover and removed it; then this one starts again with a new name.
    struct stat opened {}, named {};
    ::flock (handle, LOCK_EX);
    return ::fstat (handle, &opened) == 0
        && ::lstat (file.getFullPathName().toRawUTF8(), &named) == 0
        && opened.st_ino == named.st_ino && opened.st_dev == named.st_dev;
}

juce::Result LockedTemporaryFile::write (const void* data, size_t numBytes)
{
    if (handle < 0)
        return juce::Result::fail ("there is no file to write");

    auto* bytes = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        const auto written = ::write (handle, bytes, numBytes);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return juce::Result::fail (written < 0 ? describeErrno (errno) : juce::String ("nothing written"));

        bytes += written;
        numBytes -= (size_t) written;
    }

    return juce::Result::ok();
}

juce::Result LockedTemporaryFile::moveIntoPlace()
{
    if (handle < 0)
        return juce::Result::fail ("there is no file to move");

    if (::rename (file.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) != 0)
        return juce::Result::fail (describeErrno (errno));

    moved = true;
    return juce::Result::ok();
}

void LockedTemporaryFile::remove()
{
    if (handle < 0)
        return;

    // Unlinked while still locked, so that no other write finds it half gone.
    if (! moved)
        ::unlink (file.getFullPathName().toRawUTF8());

    ::close (handle);
    handle = -1;
}

void LockedTemporaryFile::removeUnused (const juce::File& folder, const juce::String& wildcard,
                                        const std::function<bool (const juce::String&)>& isOwnName)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, wildcard, juce::File::findFiles,
                                                            juce::File::FollowSymlinks::no))
        if (isOwnName (entry.getFile().getFileName()))
            removeIfUnused (entry.getFile());
}

void LockedTemporaryFile::removeIfUnused (const juce::File& candidate)
{
    // Only a regular file is opened at all: opening a device or a pipe can have effects.
    struct stat named {};
    const auto path = candidate.getFullPathName();

    if (::lstat (path.toRawUTF8(), &named) != 0 || ! S_ISREG (named.st_mode))
        return;

    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return;

    // The file opened must be the one looked at: another may have taken its name since.
    struct stat info {};

    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_ino == named.st_ino
         && ::flock (fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink (path.toRawUTF8());

    ::close (fd);
}
