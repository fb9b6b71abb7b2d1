#pragma once

#include "engine/Audio.h"
#include "presets/PresetFile.h"

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <vector>

namespace presettest
{
    /** A fresh folder under the system's temporary folder, removed with everything in it. */
    struct TemporaryFolder
    {
        TemporaryFolder()
        {
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getNonexistentChildFile ("kav_presets_test", {}, false);
            folder.createDirectory();
        }

        ~TemporaryFolder() { folder.deleteRecursively(); }

        juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

        juce::File folder;
    };

    /** The file holds exactly these bytes afterwards; empty text leaves an empty file
        (File::replaceWithData would delete it instead). */
    inline void writeBytes (const juce::File& file, const juce::String& text)
    {
        file.deleteFile();
        file.create();
        file.appendData (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    /** Lines joined with CRLF, the last one ended too, as a preset file is laid out. */
    inline juce::String crlfLines (std::initializer_list<const char*> lines)
    {
        juce::String text;

        for (auto* line : lines)
            text << line << "\r\n";

        return text;
    }

    /** The default preset, written out by hand from the file rules: 20 significant
        digits for floats, attributes wrapped once a line's attributes pass 60 characters
        and lined up under the first one. */
    inline juce::String defaultPresetText()
    {
        return crlfLines ({
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
            "",
            "<KAV_PRESET>",
            "  <FLOATS masterLevel=\"1\" oscLevel1=\"0.16666667163372039795\" oscLevel2=\"0.16666667163372039795\"",
            "          oscLevel3=\"0.16666667163372039795\" aAttack=\"0.10000000149011611938\"",
            "          aDecay=\"0.10000000149011611938\" aSustain=\"1\" aRelease=\"0.10000000149011611938\"",
            "          fAttack=\"0.30000001192092895508\" fDecay=\"0.30000001192092895508\"",
            "          fSustain=\"1\" fRelease=\"0.10000000149011611938\" filterQ=\"0.69999998807907104492\"",
            "          filterDepth=\"0\" arpeggiatorGate=\"0.5\"/>",
            "  <INTS octaveShift1=\"0\" octaveShift2=\"0\" octaveShift3=\"0\" detuneAmount1=\"0\"",
            "        detuneAmount2=\"0\" detuneAmount3=\"0\" oscWaveshape1=\"0\" oscWaveshape2=\"0\"",
            "        oscWaveshape3=\"0\" filterType=\"0\" arpeggiatorPattern=\"1\" filterCutoff=\"20000\"",
            "        arpeggiatorBPM=\"120\" arpeggiatorResolution=\"8\" arpeggiatorSwing=\"0\"",
            "        arpeggiatorVelocity=\"127\"/>",
            "  <BOOLS oscEnabled1=\"1\" oscEnabled2=\"1\" oscEnabled3=\"1\" beatActive1=\"1\"",
            "         beatActive2=\"1\" beatActive3=\"1\" beatActive4=\"1\" beatActive5=\"1\"",
            "         beatActive6=\"1\" beatActive7=\"1\" beatActive8=\"1\" arpeggiatorState=\"0\"",
            "         arpeggiatorLatchState=\"0\" arpeggiatorVelocityState=\"1\"/>",
            "</KAV_PRESET>" });
    }

    /** Everything waiting in the engine's parameterQueue, oldest first. */
    inline std::vector<ParameterChange> takeSentRecords (Audio& audio)
    {
        std::vector<ParameterChange> records;
        ParameterChange change;

        while (audio.parameterQueue.pop (change))
            records.push_back (change);

        return records;
    }

    inline std::vector<int> idsOf (const std::vector<ParameterChange>& records)
    {
        std::vector<int> ids;

        for (const auto& r : records)
            ids.push_back (r.id);

        return ids;
    }

    /** The file as the store reads it; an invalid tree when it cannot be read. */
    inline juce::ValueTree readPresetTree (const juce::File& file)
    {
        juce::ValueTree tree;
        PresetFile::read (file, tree);
        return tree;
    }

    /** Ids from..to inclusive, appended to `ids`. */
    inline void appendIdRange (std::vector<int>& ids, int from, int to)
    {
        for (int id = from; id <= to; ++id)
            ids.push_back (id);
    }
}
