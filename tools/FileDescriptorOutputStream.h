// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

/** A buffered output stream into a file descriptor that it does not own. A write that
    reaches the file only in part (a file size limit, a full disk) is carried on until
    the system refuses it, so that a failure always comes with the system's own reason:
    its errno is kept where the caller said. After a failure every write fails, and
    moving the position does nothing. */
class FileDescriptorOutputStream : public juce::OutputStream
{
public:
    /** `errorNumber` receives the errno of the first failure; it must outlive the stream. */
    FileDescriptorOutputStream (int descriptor, int& errorNumber);
    ~FileDescriptorOutputStream() override;

    void flush() override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;
    bool write (const void* data, size_t numBytes) override;

private:
    bool flushBuffer();
    bool writeOut (const char* data, size_t numBytes);
    bool failWith (int error);

    static constexpr size_t bufferBytes = 64 * 1024;

    const int descriptor;
    int& errorNumber;
    juce::HeapBlock<char> buffer { bufferBytes };
    size_t buffered = 0;
    juce::int64 bufferStart = 0;    // the file position of the buffer's first byte

    JUCE_DECLARE_NON_COPYABLE (FileDescriptorOutputStream)
};
