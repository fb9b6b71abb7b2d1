#include "PresetFileWriter.h"

#include <charconv>

juce::Result PresetFileWriter::write (const juce::ValueTree& preset, const juce::File& file)
{
    if (! preset.isValid())
        return juce::Result::fail ("there is no preset to write");

    if (file.isDirectory())
        return juce::Result::fail ("is a folder");

    // As XmlElement::writeTo (File) does it, but keeping the reason of a failure.
    juce::TemporaryFile temporary (file);

    {
        juce::FileOutputStream stream (temporary.getFile());

        if (! stream.openedOk())
            return juce::Result::fail ("cannot be written (" + stream.getStatus().getErrorMessage() + ")");

        toXml (preset)->writeTo (stream, fileFormat());
        stream.flush();

        if (stream.getStatus().failed())
            return juce::Result::fail ("could not be written completely (" + stream.getStatus().getErrorMessage() + ")");
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("could not be replaced by the new version");

    return juce::Result::ok();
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
