// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileDescriptorOutputStream.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

FileDescriptorOutputStream::FileDescriptorOutputStream (int fd, int& error)
    : descriptor (fd), errorNumber (error)
{
}

FileDescriptorOutputStream::~FileDescriptorOutputStream()
{
    flushBuffer();
}

bool FileDescriptorOutputStream::failWith (int error)
{
    if (errorNumber == 0)
        errorNumber = error;

    return false;
}

bool FileDescriptorOutputStream::writeOut (const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write (descriptor, data, numBytes);

        if (written < 0 && errno == EINTR)
            continue;

        // Only the next write after a short one says why the first stopped.
        if (written <= 0)
            return failWith (written < 0 ? errno : EIO);

        data += written;
        numBytes -= (size_t) written;
        bufferStart += written;
    }

    return true;
}

bool FileDescriptorOutputStream::flushBuffer()
{
    const auto count = buffered;
    buffered = 0;
    return errorNumber == 0 && writeOut (buffer, count);
}

void FileDescriptorOutputStream::flush()
{
    flushBuffer();
}

juce::int64 FileDescriptorOutputStream::getPosition()
{
    return bufferStart + (juce::int64) buffered;
}

bool FileDescriptorOutputStream::setPosition (juce::int64 newPosition)
{
    // A stream that failed takes no more bytes, wherever it stands: a writer closing
    // after the failure goes back to its header only to write nothing there.
    if (errorNumber != 0 || newPosition == getPosition())
        return true;

    if (! flushBuffer())
        return false;

    if (::lseek (descriptor, (off_t) newPosition, SEEK_SET) < 0)
        return failWith (errno);

    bufferStart = newPosition;
    return true;
}

bool FileDescriptorOutputStream::write (const void* data, size_t numBytes)
{
    if (errorNumber != 0)
        return false;

    if (buffered + numBytes > bufferBytes && ! flushBuffer())
        return false;

    if (numBytes >= bufferBytes)
        return writeOut (static_cast<const char*> (data), numBytes);

    std::memcpy (buffer + buffered, data, numBytes);
    buffered += numBytes;
    return true;
}
