/*
 * Reads a preset file into a ValueTree and turns its FLOATS, INTS and BOOLS children into
 * parameter changes on the engine's parameterQueue. A value is tied to its parameter by position:
 * readIdentifiers takes the names, in order, from a template tree, and the p-th name of a kind
 * stands for the stored parameter p places after masterLevel, octaveShift1 or oscEnabled1.
 * sendPreset pushes a reset request and then each value. installWaveshapes and
 * findValuesThatAreNotNumbers use the same counts through countToSend, so they cover exactly the
 * values sent. Each of the three needs the name arrays that readIdentifiers fills.
 */
#include "PresetFile.h"

#include "MessageText.h"
#include "PresetPath.h"
#include "PresetValue.h"
#include "PresetXmlReader.h"
#include "engine/ParameterTable.h"

#include <sys/stat.h>

namespace
{
    // Child types looked up both in the template tree and in a preset.
    constexpr const char* floatsType = "FLOATS";
    constexpr const char* intsType = "INTS";
    constexpr const char* boolsType = "BOOLS";

    // The parameters a preset stores. The device rate (the last float) and the two
    // one-block requests (the last two bools) belong to the engine, not to a sound.
    constexpr int storedFloatCount = ParameterIds::numStoredFloat;
    constexpr int storedIntCount = ParameterIds::numStoredInt;
    constexpr int storedBoolCount = ParameterIds::numStoredBool;

    // Only the first storedCount names are kept, so extra template properties never map past the
    // stored parameters. A template without the child gives an empty list. clearQuick keeps
    // repeated calls from appending.
    void readNames (const juce::ValueTree& templateTree, const char* childType, int storedCount,
                    juce::Array<juce::Identifier>& names)
    {
        names.clearQuick();

        const auto child = templateTree.getChildWithName (childType);
        const int count = juce::jmin (child.getNumProperties(), storedCount);

        for (int position = 0; position < count; ++position)
            names.add (child.getPropertyName (position));
    }

    /** The number of records to send for one child: its own property count, but never
        past the names, whose positions alone say which parameter a value is for. */
    int countToSend (const juce::ValueTree& child, const juce::Array<juce::Identifier>& names, int storedCount)
    {
        // The child's own count bounds which names are looked up, but values are then fetched by
        // name. For example, a child holding only the values of names 5 and 6 gives a count of 2,
        // so names 0 and 1 are looked up, both missing.
        return juce::jmin (child.getNumProperties(), names.size(), storedCount);
    }

    /** Appends `name="text"` for each value of the child that sendPreset sends and that
        is not a number of its kind. */
    template <typename IsNumber>
    void collectValuesThatAreNotNumbers (const juce::ValueTree& child, const juce::Array<juce::Identifier>& names,
                                         int storedCount, IsNumber isNumber, juce::StringArray& found)
    {
        const int count = countToSend (child, names, storedCount);

        for (int p = 0; p < count; ++p)
        {
            const auto& name = names.getReference (p);
            // A name the child lacks yields a void var.
            const auto& value = child[name];

            // A missing value is sent as 0 by rule, not in place of a number.
            if (value.isVoid() || isNumber (value))
                continue;

            // Quoted so that a long or multi-line value keeps the message on one line.
            found.add (name.toString() + "=" + MessageText::quote (value.toString()));
        }
    }

    /** Why a path cannot be read as a file at all, or an empty text when it can. A named
        pipe or a device would block or never end, so only regular files are read. */
    juce::String describeUnreadable (const juce::File& file)
    {
        struct stat info {};

        // stat follows links, so a link to a regular file passes. When stat fails, a broken link
        // is named if PresetPath finds one.
        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        {
            const auto brokenLink = PresetPath::describeBrokenLink (file);
            return brokenLink.isNotEmpty() ? brokenLink : "no such file";
        }

        // These checks come before any open, so a pipe or a device is never opened.
        if (S_ISDIR (info.st_mode))
            return "is a folder, not a preset file";

        if (! S_ISREG (info.st_mode))
            return "is not a regular file";

        return {};
    }

    /** Up to one byte more than a preset may have, so that too large a file shows. */
    juce::Result readCappedBytes (const juce::File& file, juce::MemoryBlock& bytes)
    {
        juce::FileInputStream stream (file);

        if (! stream.openedOk())
            return juce::Result::fail ("cannot be read (" + stream.getStatus().getErrorMessage() + ")");

        // The one extra byte lets a file over maxDocumentBytes be told apart from one exactly at
        // it.
        bytes.setSize (PresetXmlReader::maxDocumentBytes + 1);
        size_t filled = 0;

        while (filled < bytes.getSize())
        {
            // A stream may return fewer bytes than asked, so reading repeats until the buffer is
            // full or a read gives 0 or less.
            const int got = stream.read (static_cast<char*> (bytes.getData()) + filled, (int) (bytes.getSize() - filled));

            if (got <= 0)
                break;

            filled += (size_t) got;
        }

        // Trimmed to what was read; an empty file leaves 0 bytes for the parser.
        bytes.setSize (filled);
        return juce::Result::ok();
    }
}

//==============================================================================
juce::Result PresetFile::read (const juce::File& file, juce::ValueTree& preset)
{
    // Cleared first, so any failure leaves an empty tree rather than an earlier preset.
    preset = {};

    if (const auto problem = describeUnreadable (file); problem.isNotEmpty())
        return juce::Result::fail (problem);

    juce::MemoryBlock bytes;

    if (const auto readResult = readCappedBytes (file, bytes); readResult.failed())
        return readResult;

    const auto parsed = PresetXmlReader::parse (bytes.getData(), bytes.getSize(), preset);

    if (parsed.failed())
        return juce::Result::fail ("not a preset file (" + parsed.getErrorMessage() + ")");

    return juce::Result::ok();
}

void PresetFile::readIdentifiers (const juce::ValueTree& templateTree,
                                  juce::Array<juce::Identifier>& floatNames,
                                  juce::Array<juce::Identifier>& intNames,
                                  juce::Array<juce::Identifier>& boolNames)
{
    readNames (templateTree, floatsType, storedFloatCount, floatNames);
    readNames (templateTree, intsType, storedIntCount, intNames);
    readNames (templateTree, boolsType, storedBoolCount, boolNames);
}

void PresetFile::sendPreset (Audio& audio, const juce::ValueTree& preset,
                             const juce::Array<juce::Identifier>& floatNames,
                             const juce::Array<juce::Identifier>& intNames,
                             const juce::Array<juce::Identifier>& boolNames)
{
    auto& queue = audio.parameterQueue;
    // Pushed ahead of every value, so the engine takes the reset before the new sound in queue
    // order.
    queue.push (ParameterChange::forBool (ParameterIds::resetRequest, true));

    const auto floats = preset.getChildWithName (floatsType);
    const int floatCount = countToSend (floats, floatNames, storedFloatCount);

    for (int p = 0; p < floatCount; ++p)
    {
        // Stored floats are consecutive ids from masterLevel: p = 2 goes to masterLevel + 2, with
        // the value of the third template name.
        const int id = ParameterIds::masterLevel + p;
        queue.push (ParameterChange::forFloat (id, PresetValue::floatToSend (id, floats[floatNames.getReference (p)])));
    }

    const auto ints = preset.getChildWithName (intsType);
    const int intCount = countToSend (ints, intNames, storedIntCount);

    for (int p = 0; p < intCount; ++p)
    {
        const int id = ParameterIds::octaveShift1 + p;
        queue.push (ParameterChange::forInt (id, PresetValue::intToSend (id, ints[intNames.getReference (p)])));
    }

    const auto bools = preset.getChildWithName (boolsType);
    const int boolCount = countToSend (bools, boolNames, storedBoolCount);

    for (int p = 0; p < boolCount; ++p)
    {
        const int id = ParameterIds::oscEnabled1 + p;
        queue.push (ParameterChange::forBool (id, PresetValue::boolToSend (id, bools[boolNames.getReference (p)])));
    }
}

// Uses the same counts as sendPreset, so only values that are actually sent are reported. A
// missing value is skipped there.
juce::StringArray PresetFile::findValuesThatAreNotNumbers (const juce::ValueTree& preset,
                                                           const juce::Array<juce::Identifier>& floatNames,
                                                           const juce::Array<juce::Identifier>& intNames,
                                                           const juce::Array<juce::Identifier>& boolNames)
{
    juce::StringArray found;
    collectValuesThatAreNotNumbers (preset.getChildWithName (floatsType), floatNames, storedFloatCount,
                                    [] (const juce::var& v) { return PresetValue::readFloat (v).has_value(); }, found);
    collectValuesThatAreNotNumbers (preset.getChildWithName (intsType), intNames, storedIntCount,
                                    [] (const juce::var& v) { return PresetValue::readInt (v).has_value(); }, found);
    collectValuesThatAreNotNumbers (preset.getChildWithName (boolsType), boolNames, storedBoolCount,
                                    [] (const juce::var& v) { return PresetValue::readBool (v).has_value(); }, found);
    return found;
}

void PresetFile::installWaveshapes (Audio& audio, const juce::ValueTree& preset,
                                    const juce::Array<juce::Identifier>& intNames)
{
    const auto ints = preset.getChildWithName (intsType);
    const int intCount = countToSend (ints, intNames, storedIntCount);

    for (int k = 0; k < Audio::numOscillators; ++k)
    {
        const int id = ParameterIds::oscWaveshape1 + k;
        // The shape's place among the INTS is its id counted from octaveShift1. When the preset
        // sends fewer ints than that place needs, this oscillator is skipped.
        const int position = id - ParameterIds::octaveShift1;

        if (position >= intCount)
            continue;   // not sent, so not installed either

        const int waveshape = PresetValue::intToSend (id, ints[intNames.getReference (position)]);

        // setWaveshape is called only when the preset's shape differs from the oscillator's
        // current target.
        if (waveshape != audio.oscWaveshape[k]->target.load (std::memory_order_relaxed))
            audio.setWaveshape (k, waveshape);
    }
}
