#include "PresetFileWriter.h"

#include "PresetPath.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    constexpr const char* temporaryMark = "_temp";

    juce::String describeErrno() { return std::strerror (errno); }

    /** The temporary file of one write: created new, and locked until the write has
        replaced its target or failed, so that another copy of the program starting in
        the meantime can tell it from one a killed write left behind. The lock goes
        with the process, so a killed write leaves the file unlocked. */
    class LockedTemporaryFile
    {
    public:
        explicit LockedTemporaryFile (const juce::File& target)
        {
            // A name that is taken (only another write's, or the leftover of a killed
            // one) is passed over for a new one.
            for (int attempt = 0; attempt < 16 && handle < 0; ++attempt)
            {
                file = PresetFileWriter::temporaryFileFor (target);
                handle = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

                if (handle < 0 && errno != EEXIST)
                    break;

                if (handle >= 0 && ! lockWhileStillNamed())
                {
                    ::close (handle);
                    handle = -1;
                    errno = EEXIST;
                }
            }

            if (handle < 0)
                error = describeErrno();
        }

        ~LockedTemporaryFile()
        {
            if (handle < 0)
                return;

            if (! replacedTarget)
                ::unlink (file.getFullPathName().toRawUTF8());

            ::close (handle);
        }

        bool failed() const { return handle < 0; }
        juce::String errorMessage() const { return error; }

        juce::Result write (const void* data, size_t numBytes)
        {
            auto* bytes = static_cast<const char*> (data);

            while (numBytes > 0)
            {
                const auto written = ::write (handle, bytes, numBytes);

                if (written < 0 && errno == EINTR)
                    continue;

                if (written <= 0)
                    return juce::Result::fail (written < 0 ? describeErrno() : juce::String ("nothing written"));

                bytes += written;
                numBytes -= (size_t) written;
            }

            return juce::Result::ok();
        }

        /** Puts the file in the target's place in one step, while still locked. */
        juce::Result replace (const juce::File& target)
        {
            if (::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
                return juce::Result::fail (describeErrno());

            replacedTarget = true;
            return juce::Result::ok();
        }

        /** Deletes a temporary file no write holds: a regular file (not a link), not
            locked. */
        static void removeIfUnused (const juce::File& candidate)
        {
            // Only a regular file is opened at all: opening a device can have effects.
            struct stat named {};

            if (::lstat (candidate.getFullPathName().toRawUTF8(), &named) != 0 || ! S_ISREG (named.st_mode))
                return;

            const int fd = ::open (candidate.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

            if (fd < 0)
                return;

            struct stat info {};

            if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && ::flock (fd, LOCK_EX | LOCK_NB) == 0)
                ::unlink (candidate.getFullPathName().toRawUTF8());

            ::close (fd);
        }

    private:
        /** Takes the lock; false when a starting copy of the program took the new file
            for a leftover in the moment before and removed it. */
        bool lockWhileStillNamed()
        {
            struct stat opened {}, named {};
            ::flock (handle, LOCK_EX);
            return ::fstat (handle, &opened) == 0
                && ::lstat (file.getFullPathName().toRawUTF8(), &named) == 0
                && opened.st_ino == named.st_ino && opened.st_dev == named.st_dev;
        }

        juce::File file;
        int handle = -1;
        bool replacedTarget = false;
        juce::String error;

        JUCE_DECLARE_NON_COPYABLE (LockedTemporaryFile)
    };
}

juce::Result PresetFileWriter::write (const juce::ValueTree& preset, const juce::File& file)
{
    if (! preset.isValid())
        return juce::Result::fail ("there is no preset to write");

    // Replacing a link that leads nowhere would silently undo what the user set up.
    if (const auto brokenLink = PresetPath::describeBrokenLink (file); brokenLink.isNotEmpty())
        return juce::Result::fail (brokenLink + "; the link is left as it is");

    const auto target = PresetPath::followLinks (file);

    if (target.isDirectory())
        return juce::Result::fail ("is a folder");

    return writeLocked (preset, target);
}

juce::Result PresetFileWriter::writeLocked (const juce::ValueTree& preset, const juce::File& target)
{
    LockedTemporaryFile temporary (target);

    if (temporary.failed())
        return juce::Result::fail ("cannot be written (" + temporary.errorMessage() + ")");

    juce::MemoryOutputStream document;
    toXml (preset)->writeTo (document, fileFormat());

    if (const auto written = temporary.write (document.getData(), document.getDataSize()); written.failed())
        return juce::Result::fail ("could not be written completely (" + written.getErrorMessage() + ")");

    if (const auto replaced = temporary.replace (target); replaced.failed())
        return juce::Result::fail ("could not be replaced by the new version (" + replaced.getErrorMessage() + ")");

    return juce::Result::ok();
}

juce::File PresetFileWriter::temporaryFileFor (const juce::File& target)
{
    const auto number = (juce::uint32) juce::Random::getSystemRandom().nextInt();
    return target.getSiblingFile (target.getFileNameWithoutExtension() + temporaryMark
                                  + juce::String::toHexString ((juce::int64) number) + target.getFileExtension());
}

bool PresetFileWriter::isPresetTemporaryFileName (const juce::String& name)
{
    if (! name.startsWith ("preset") || ! name.endsWith (".xml"))
        return false;

    const auto stem = name.dropLastCharacters (4).substring (6);
    const auto number = stem.upToFirstOccurrenceOf (temporaryMark, false, false);
    const auto digits = stem.fromFirstOccurrenceOf (temporaryMark, false, false);

    return stem.contains (temporaryMark)
        && number.containsOnly ("0123456789") && ! number.startsWith ("0")
        && juce::isPositiveAndBelow (number.getIntValue() - 1, 16) && number.length() <= 2
        && digits.containsOnly ("0123456789abcdef") && digits.isNotEmpty() && digits.length() <= 8;
}

void PresetFileWriter::removeStaleTemporaryFiles (const juce::File& folder)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "preset*" + juce::String (temporaryMark) + "*.xml",
                                                            juce::File::findFiles))
        if (isPresetTemporaryFileName (entry.getFile().getFileName()))
            LockedTemporaryFile::removeIfUnused (entry.getFile());
}

juce::String PresetFileWriter::toDocument (const juce::ValueTree& preset)
{
    if (! preset.isValid())
        return {};

    return toXml (preset)->toString (fileFormat());
}

juce::String PresetFileWriter::formatFloat (float value)
{
    // std::to_chars ignores the locale, so a desktop locale with a decimal comma cannot
    // leak into the files.
    char text[64];
    const auto result = std::to_chars (text, text + sizeof (text), (double) value,
                                       std::chars_format::general, 20);
    return juce::String (text, (size_t) (result.ptr - text));
}

juce::String PresetFileWriter::formatValue (const juce::var& value)
{
    if (value.isDouble())
        return formatFloat ((float) (double) value);

    if (value.isBool())
        return (bool) value ? "1" : "0";

    return value.toString();
}

std::unique_ptr<juce::XmlElement> PresetFileWriter::toXml (const juce::ValueTree& tree)
{
    auto xml = std::make_unique<juce::XmlElement> (tree.getType());

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        xml->setAttribute (name, formatValue (tree[name]));
    }

    for (const auto& child : tree)
        xml->addChildElement (toXml (child).release());

    return xml;
}

juce::XmlElement::TextFormat PresetFileWriter::fileFormat()
{
    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    return format;
}
