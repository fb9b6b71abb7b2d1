#include "TemporaryOutputFile.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    constexpr const char* temporaryMark = "_temp";
    constexpr int mostHexDigits = 8;
    constexpr int attempts = 16;

    /** The longest file name, in bytes, the file systems of Linux allow. */
    constexpr int longestName = NAME_MAX;

    /** Room a name shortened to fit may have been left with: a character of the
        destination's name takes up to four bytes. */
    constexpr int mostBytesLeftByShortening = 3;

    juce::String describeErrno (int error) { return std::strerror (error); }

    int bytesOf (const juce::String& text) { return (int) text.getNumBytesAsUTF8(); }
}

TemporaryOutputFile::TemporaryOutputFile (const juce::File& target)
    : destination (target)
{
}

TemporaryOutputFile::~TemporaryOutputFile()
{
    remove();
}

juce::String TemporaryOutputFile::nameFor (const juce::File& target, juce::uint32 number)
{
    auto stem = target.getFileNameWithoutExtension();
    const auto tail = temporaryMark + juce::String::toHexString ((juce::int64) number) + target.getFileExtension();

    // A destination whose name is allowed must not fail for a longer temporary one.
    while (stem.isNotEmpty() && 1 + bytesOf (stem) + bytesOf (tail) > longestName)
        stem = stem.dropLastCharacters (1);

    return "." + stem + tail;
}

bool TemporaryOutputFile::isNameFor (const juce::String& name, const juce::File& target)
{
    const auto extension = target.getFileExtension();

    if (! name.startsWithChar ('.') || ! name.endsWith (extension) || name.length() <= 1 + extension.length())
        return false;

    const auto middle = name.substring (1, name.length() - extension.length());
    const auto mark = middle.lastIndexOf (temporaryMark);

    if (mark < 0)
        return false;

    const auto stem = middle.substring (0, mark);
    const auto digits = middle.substring (mark + (int) std::strlen (temporaryMark));
    const auto fullStem = target.getFileNameWithoutExtension();

    const bool isOwnStem = stem == fullStem
                        || (fullStem.startsWith (stem) && bytesOf (name) > longestName - mostBytesLeftByShortening - 1);

    return isOwnStem && digits.isNotEmpty() && digits.length() <= mostHexDigits && digits.containsOnly ("0123456789abcdef");
}

juce::Result TemporaryOutputFile::create()
{
    remove();
    moved = false;
    int error = EEXIST;

    // A name that is taken (another render's, or a leftover) is passed over for a new one.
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

bool TemporaryOutputFile::lockWhileStillNamed()
{
    // A render starting in the moment between open and lock may have taken the new
    // file for a leftover and removed it; then this one starts again with a new name.
    struct stat opened {}, named {};
    ::flock (handle, LOCK_EX);
    return ::fstat (handle, &opened) == 0
        && ::lstat (file.getFullPathName().toRawUTF8(), &named) == 0
        && opened.st_ino == named.st_ino && opened.st_dev == named.st_dev;
}

juce::Result TemporaryOutputFile::moveIntoPlace()
{
    if (handle < 0)
        return juce::Result::fail ("there is no file to move");

    if (::rename (file.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) != 0)
        return juce::Result::fail (describeErrno (errno));

    moved = true;
    return juce::Result::ok();
}

void TemporaryOutputFile::remove()
{
    if (handle < 0)
        return;

    // Unlinked while still locked, so that no other render finds it half gone.
    if (! moved)
        ::unlink (file.getFullPathName().toRawUTF8());

    ::close (handle);
    handle = -1;
}

void TemporaryOutputFile::removeIfUnused (const juce::File& candidate)
{
    // Only a regular file is opened at all: opening a device or a pipe can have effects.
    struct stat named {};
    const auto path = candidate.getFullPathName();

    if (::lstat (path.toRawUTF8(), &named) != 0 || ! S_ISREG (named.st_mode))
        return;

    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return;

    struct stat info {};

    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_ino == named.st_ino
         && ::flock (fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink (path.toRawUTF8());

    ::close (fd);
}

void TemporaryOutputFile::removeLeftovers (const juce::File& target)
{
    const auto folder = target.getParentDirectory();

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*" + juce::String (temporaryMark) + "*",
                                                            juce::File::findFiles, juce::File::FollowSymlinks::no))
        if (isNameFor (entry.getFile().getFileName(), target))
            removeIfUnused (entry.getFile());
}
