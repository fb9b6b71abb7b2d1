// SPDX-License-Identifier: GPL-3.0-or-later
#include "PresetFileWriter.h"

#include "LockedTemporaryFile.h"
#include "PresetPath.h"

#include <charconv>

namespace
{
    // Separator between a preset file's name and the hex number of its temporary file.
    // temporaryNameFor writes it, and isPresetTemporaryFileName and removeStaleTemporaryFiles look
    // for it, so all three must agree on it.
    constexpr const char* temporaryMark = "_temp";
}

juce::Result PresetFileWriter::write (const juce::ValueTree& preset, const juce::File& file)
{
    if (! preset.isValid())
        return juce::Result::fail ("there is no preset to write");

    // Replacing a link that leads nowhere would silently undo what the user set up.
    if (const auto brokenLink = PresetPath::describeBrokenLink (file); brokenLink.isNotEmpty())
        return juce::Result::fail (brokenLink + "; the link is left as it is");

    // followLinks gives the path back unchanged when realpath fails, which is why a broken link
    // has to be refused above rather than fall through to here and be replaced.
    const auto target = PresetPath::followLinks (file);

    if (target.isDirectory())
        return juce::Result::fail ("is a folder");

    return writeLocked (preset, target);
}

juce::Result PresetFileWriter::writeLocked (const juce::ValueTree& preset, const juce::File& target)
{
    // The steps must run in this order: create the locked temporary beside the target, fill it,
    // then move it over the target. Each failure returns at once with that step's own message.
    LockedTemporaryFile temporary (target, temporaryNameFor);

    if (const auto created = temporary.create(); created.failed())
        return juce::Result::fail ("cannot be written (" + created.getErrorMessage() + ")");

    juce::MemoryOutputStream document;
    // The tree is known to be valid here, since write, the only caller shown, checks it first.
    toXml (preset)->writeTo (document, fileFormat());

    if (const auto written = temporary.write (document.getData(), document.getDataSize()); written.failed())
        return juce::Result::fail ("could not be written completely (" + written.getErrorMessage() + ")");

    if (const auto replaced = temporary.moveIntoPlace(); replaced.failed())
        return juce::Result::fail ("could not be replaced by the new version (" + replaced.getErrorMessage() + ")");

    return juce::Result::ok();
}

juce::String PresetFileWriter::temporaryNameFor (const juce::File& target, juce::uint32 number)
{
    // For target preset3.xml and number 0x1f2e3d4c this gives "preset3" + "_temp" + "1f2e3d4c" +
    // ".xml". Widening the uint32 to int64 keeps it non-negative, so the hex never runs past 8
    // digits.
    return target.getFileNameWithoutExtension() + temporaryMark + juce::String::toHexString ((juce::int64) number)
         + target.getFileExtension();
}

juce::File PresetFileWriter::temporaryFileFor (const juce::File& target)
{
    return target.getSiblingFile (temporaryNameFor (target, (juce::uint32) juce::Random::getSystemRandom().nextInt()));
}

bool PresetFileWriter::isPresetTemporaryFileName (const juce::String& name)
{
    if (! name.startsWith ("preset") || ! name.endsWith (".xml"))
        return false;

    // Tracing "preset3_temp1f2e3d4c.xml": dropping ".xml" and the leading "preset" leaves
    // "3_temp1f2e3d4c", so number is "3" and digits is "1f2e3d4c".
    const auto stem = name.dropLastCharacters (4).substring (6);
    const auto number = stem.upToFirstOccurrenceOf (temporaryMark, false, false);
    const auto digits = stem.fromFirstOccurrenceOf (temporaryMark, false, false);

    // An empty number reads as 0 and fails the range test, which admits only 1 to 16. Leading
    // zeros are refused so "preset03_temp..." does not match, and only lowercase hex, as
    // toHexString writes it, is accepted.
    return stem.contains (temporaryMark)
        && number.containsOnly ("0123456789") && ! number.startsWith ("0")
        && juce::isPositiveAndBelow (number.getIntValue() - 1, 16) && number.length() <= 2
        && digits.containsOnly ("0123456789abcdef") && digits.isNotEmpty() && digits.length() <= 8;
}

void PresetFileWriter::removeStaleTemporaryFiles (const juce::File& folder)
{
    // The wildcard only narrows the listing. Names such as preset17_temp1.xml or preset_tempx.xml
    // pass it and are turned away by the exact test.
    LockedTemporaryFile::removeUnused (folder, "preset*" + juce::String (temporaryMark) + "*.xml", isPresetTemporaryFileName);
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
    // Widening a float to double is exact, and 20 significant digits are enough to read the same
    // float back. 64 chars hold the sign, digits, point and exponent.
    const auto result = std::to_chars (text, text + sizeof (text), (double) value,
                                       std::chars_format::general, 20);
    return juce::String (text, (size_t) (result.ptr - text));
}

juce::String PresetFileWriter::formatValue (const juce::var& value)
{
    // Doubles are tested first, because a float parameter is held as a widened double. Ints and
    // text then fall through to toString, and text comes out unchanged.
    if (value.isDouble())
        return formatFloat ((float) (double) value);

    if (value.isBool())
        return (bool) value ? "1" : "0";

    return value.toString();
}

std::unique_ptr<juce::XmlElement> PresetFileWriter::toXml (const juce::ValueTree& tree)
{
    // Properties are written in the tree's order, then the children recursively. release hands
    // each child element over to its parent element.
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
