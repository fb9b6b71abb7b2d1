// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Audio.h"
#include "presets/PresetReader.h"
#include "support/PresetText.h"
#include "support/TemporaryFolder.h"

#include <vector>

namespace presettest
{
    using testrig::TemporaryFolder;
    using testrig::crlfLines;
    using testrig::defaultPresetText;
    using testrig::writeBytes;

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
        PresetReader::read (file, tree);
        return tree;
    }

    /** Ids from..to inclusive, appended to `ids`. */
    inline void appendIdRange (std::vector<int>& ids, int from, int to)
    {
        for (int id = from; id <= to; ++id)
            ids.push_back (id);
    }
}
