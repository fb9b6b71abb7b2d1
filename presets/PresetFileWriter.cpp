#include "PresetFileWriter.h"

#include <charconv>

bool PresetFileWriter::write (const juce::ValueTree& preset, const juce::File& file)
{
    if (! preset.isValid())
        return false;

    // XmlElement::writeTo goes through a juce::TemporaryFile and swaps it in, and reports
    // a failed open, write, flush or swap.
    return toXml (preset)->writeTo (file, fileFormat());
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
