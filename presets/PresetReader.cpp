// SPDX-License-Identifier: GPL-3.0-or-later
#include "PresetReader.h"

#include "MessageText.h"
#include "PresetPath.h"
#include "PresetValue.h"
#include "PresetXmlReader.h"
#include "TemplatePresetText.h"
#include "engine/ParameterTable.h"

#include <cstring>
#include <sys/stat.h>

namespace
{
    const char* nameOf (const PresetGroup& group, int position)
    {
        // The stored parameters of a group have consecutive ids, so position 0 is the group's
        // firstId.
        return ParameterTable::nameOf (group.firstId + position);
    }

    bool isNumberOfKind (ParameterKind kind, const juce::var& value)
    {
        switch (kind)
        {
            case floatKind:   return PresetValue::readFloat (value).has_value();
            case integerKind: return PresetValue::readInt (value).has_value();
            case boolKind:    break;
        }

        // The bool case breaks out of the switch to reach this return, so every kind returns a
        // value.
        return PresetValue::readBool (value).has_value();
    }

    const char* whatItIsNot (ParameterKind kind)
    {
        switch (kind)
        {
            case floatKind:   return "not a number";
            case integerKind: return "not a whole number";
            case boolKind:    break;
        }

        return "neither a whole number nor true or false";
    }

    /** Stores the value of stored parameter `position` of the group as the engine is
        to be sent it: the default for a void value or one that is no number. */
    void take (StoredParameterValues& values, const PresetGroup& group, int position, const juce::var& value)
    {
        const int id = group.firstId + position;
        // A position indexes the group's array directly: float position 3 goes to floats[3].
        const auto index = (size_t) position;

        switch (group.kind)
        {
            case floatKind:   values.floats[index] = PresetValue::floatToSend (id, value); break;
            case integerKind: values.ints[index] = PresetValue::intToSend (id, value); break;
            case boolKind:    values.bools[index] = PresetValue::boolToSend (id, value); break;
        }
    }

    juce::var asStoredNumber (const StoredParameterValues& values, const PresetGroup& group, int position)
    {
        const auto index = (size_t) position;

        switch (group.kind)
        {
            // Widened to double, the form the file writer prints with all its digits.
            case floatKind:   return (double) values.floats[index];
            case integerKind: return values.ints[index];
            case boolKind:    break;
        }

        return values.bools[index];
    }

    /** Why a path cannot be read as a file at all, or an empty text when it can. A named
        pipe or a device would block or never end, so only regular files are read. */
    juce::String describeUnreadable (const juce::File& file)
    {
        struct stat info {};

        // stat follows links, so a failure here covers both a plain missing path and a link that
        // leads nowhere. The broken link gets its own message.
        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        {
            const auto brokenLink = PresetPath::describeBrokenLink (file);
            return brokenLink.isNotEmpty() ? brokenLink : "no such file";
        }

        if (S_ISDIR (info.st_mode))
            return "is a folder, not a preset file";

        // Sockets and any other kind of file that is not regular also stop here.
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

        // The block is sized to maxDocumentBytes + 1. A file of that size or more fills it
        // exactly, one byte past the limit, while a smaller file ends at its own length.
        bytes.setSize (PresetXmlReader::maxDocumentBytes + 1);
        size_t filled = 0;

        while (filled < bytes.getSize())
        {
            // read may return fewer bytes than asked, so the loop continues until the block is
            // full or read returns 0 or less, at the end of the file or on an error.
            const int got = stream.read (static_cast<char*> (bytes.getData()) + filled, (int) (bytes.getSize() - filled));

            if (got <= 0)
                break;

            filled += (size_t) got;
        }

        // The block shrinks to what was actually read. An empty file gives an empty block, which
        // is passed on to the parser as it is.
        bytes.setSize (filled);
        return juce::Result::ok();
    }
}

//==============================================================================
juce::Result PresetReader::read (const juce::File& file, juce::ValueTree& preset)
{
    // The tree is cleared first so that every failure below leaves it invalid.
    preset = {};

    if (const auto problem = describeUnreadable (file); problem.isNotEmpty())
        return juce::Result::fail (problem);

    juce::MemoryBlock bytes;

    if (const auto readResult = readCappedBytes (file, bytes); readResult.failed())
        return readResult;

    return read (bytes.getData(), bytes.getSize(), preset);
}

juce::Result PresetReader::read (const void* data, size_t numBytes, juce::ValueTree& preset)
{
    // PresetXmlReader's own message is wrapped, so "bad XML: ..." reaches the caller as "not a
    // preset file (bad XML: ...)".
    const auto parsed = PresetXmlReader::parse (data, numBytes, preset);

    if (parsed.failed())
        return juce::Result::fail ("not a preset file (" + parsed.getErrorMessage() + ")");

    return juce::Result::ok();
}

PresetReader::Reading PresetReader::readValues (const juce::ValueTree& preset)
{
    Reading reading;

    for (const auto& group : presetGroups)
    {
        // An invalid preset gives an invalid child for every group. Each group is then reported
        // missing once, and its values keep their defaults.
        const auto child = preset.getChildWithName (group.name);

        if (! child.isValid())
        {
            reading.defaulted.add ("no " + juce::String (group.name) + " group");
            continue;
        }

        for (int position = 0; position < group.count; ++position)
        {
            const juce::Identifier name (nameOf (group, position));

            // A missing name is reported but take is not called, so its value stays at the default
            // that Reading starts with.
            if (! child.hasProperty (name))
            {
                reading.defaulted.add (name.toString() + " (missing)");
                continue;
            }

            const auto& value = child[name];
            // The value is stored before the check, so a value that is no number still passes
            // through take. The message quotes the file's text, as in filterQ="loud" (not a
            // number).
            take (reading.values, group, position, value);

            if (! isNumberOfKind (group.kind, value))
                reading.defaulted.add (name.toString() + "=" + MessageText::quote (value.toString())
                                       + " (" + whatItIsNot (group.kind) + ")");
        }
    }

    return reading;
}

const juce::ValueTree& PresetReader::builtInTemplate()
{
    // A function-local static is built on the first call and shared by every later call. C++ runs
    // that first build only once, even when several threads call at the same time.
    static const juce::ValueTree templateTree = []
    {
        juce::ValueTree tree;
        const auto parsed = read (templatePresetText, std::strlen (templatePresetText), tree);
        // jassert does nothing in a release build, and ignoreUnused keeps that build free of an
        // unused-variable warning.
        jassert (parsed.wasOk());   // the template is part of the build
        juce::ignoreUnused (parsed);
        return tree;
    }();

    return templateTree;
}

juce::ValueTree PresetReader::defaultPreset (const juce::ValueTree& templateTree)
{
    if (! templateTree.isValid())
        return {};

    // The template's root and whatever else it holds; only the stored names, in table
    // order, stay in its groups.
    auto preset = templateTree.createCopy();

    // Emptying the groups first makes storeValues append every stored name afresh, which puts them
    // in table order. Names the table does not know are dropped from these groups along with the
    // rest.
    for (const auto& group : presetGroups)
        preset.getChildWithName (group.name).removeAllProperties (nullptr);

    storeValues (preset, StoredParameterValues::defaults());
    return preset;
}

void PresetReader::storeValues (juce::ValueTree& preset, const StoredParameterValues& values)
{
    if (! preset.isValid())
        return;

    for (const auto& group : presetGroups)
    {
        auto child = preset.getOrCreateChildWithName (group.name, nullptr);

        for (int position = 0; position < group.count; ++position)
            child.setProperty (nameOf (group, position), asStoredNumber (values, group, position), nullptr);
    }
}

void PresetReader::send (Audio& audio, const StoredParameterValues& values, Onset onset)
{
    auto& queue = audio.parameterQueue;
    // resetRequest goes first so the engine receives it ahead of every value of the preset.
    queue.push (ParameterChange::forBool (ParameterIds::resetRequest, true));

    // Ids of each kind run consecutively from masterLevel, firstIntId and firstBoolId, and array
    // index i matches id offset i, so the values arrays must be laid out in id order.
    for (int i = 0; i < ParameterIds::numStoredFloat; ++i)
        queue.push (ParameterChange::forFloat (ParameterIds::masterLevel + i, values.floats[(size_t) i]));

    for (int i = 0; i < ParameterIds::numStoredInt; ++i)
        queue.push (ParameterChange::forInt (ParameterIds::firstIntId + i, values.ints[(size_t) i]));

    for (int i = 0; i < ParameterIds::numStoredBool; ++i)
        queue.push (ParameterChange::forBool (ParameterIds::firstBoolId + i, values.bools[(size_t) i]));

    // Behind the values in the same queue, so the records settle on them.
    if (onset == Onset::immediate)
        queue.push (ParameterChange::forBool (ParameterIds::settleRequest, true));
}

void PresetReader::apply (Audio& audio, const StoredParameterValues& values, Onset onset)
{
    // send comes first, so the queue already holds the new values when setWaveshape is called.
    send (audio, values, onset);
    installWaveshapes (audio, values);
}

void PresetReader::installWaveshapes (Audio& audio, const StoredParameterValues& values)
{
    for (int k = 0; k < Audio::numOscillators; ++k)
    {
        // The waveshape ints are consecutive from oscWaveshape1, so strip k's value sits at its
        // offset from firstIntId, plus k, in the ints array.
        const int waveshape = values.ints[(size_t) (ParameterIds::oscWaveshape1 - ParameterIds::firstIntId + k)];

        // Only a change reaches setWaveshape. Comparing with the target already set is what lets a
        // strip that already has this waveshape keep its voices.
        if (waveshape != audio.oscWaveshape[k]->target.load (std::memory_order_relaxed))
            audio.setWaveshape (k, waveshape);
    }
}
