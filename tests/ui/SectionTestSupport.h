// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Audio.h"
#include "engine/ParameterTable.h"
#include "presets/PresetTestSupport.h"
#include "ui/PresetSection.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <sstream>
#include <utility>
#include <vector>

namespace sectiontest
{
    /** Lets the message loop deliver what the sections posted: asynchronous slider and
        combo box notifications, button clicks, timers. */
    inline void pumpMessages (int milliseconds = 60)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    inline juce::String parameterName (int id)
    {
        if (const char* name = ParameterTable::nameOf (id))
            return name;
        return "id" + juce::String (id);
    }

    /** A queued change as one readable word, kind and value included:
        "f:filterDepth=-0.37", "i:filterCutoff=20000", "b:oscEnabled1=0". */
    inline std::string describe (const ParameterChange& change)
    {
        std::ostringstream text;
        text << parameterName (change.id);

        switch (change.kind)
        {
            case floatKind:   text << "=" << change.floatValue(); return "f:" + text.str();
            case integerKind: text << "=" << change.intValue();   return "i:" + text.str();
            case boolKind:    text << "=" << change.boolValue();  return "b:" + text.str();
            default:          return "?:" + text.str();
        }
    }

    /** Takes every waiting change out of the engine's queue, as the audio thread would. */
    inline std::vector<std::string> takeQueued (Audio& audio)
    {
        std::vector<std::string> queued;
        ParameterChange change;

        while (audio.parameterQueue.pop (change))
            queued.push_back (describe (change));

        return queued;
    }

    using Properties = std::initializer_list<std::pair<const char*, juce::var>>;

    /** A preset tree with the given children; a child left out is absent. */
    inline juce::ValueTree makePreset (Properties floats, Properties ints, Properties bools,
                                       bool withFloats = true, bool withInts = true, bool withBools = true)
    {
        juce::ValueTree preset ("KAV_PRESET");
        const auto addChild = [&preset] (const char* type, Properties properties)
        {
            juce::ValueTree child (type);
            for (auto& [name, value] : properties)
                child.setProperty (name, value, nullptr);
            preset.appendChild (child, nullptr);
        };

        if (withFloats) addChild ("FLOATS", floats);
        if (withInts)   addChild ("INTS", ints);
        if (withBools)  addChild ("BOOLS", bools);
        return preset;
    }

    /** A control of a section, found by its parameter's name. */
    template <typename ControlType>
    ControlType& control (juce::Component& section, const juce::String& name)
    {
        auto* found = dynamic_cast<ControlType*> (section.findChildWithID (name));
        if (found == nullptr)
            throw std::runtime_error (("no control " + name).toStdString());
        return *found;
    }

    /** A fresh folder holding the preset template, so that a preset section built on it
        reads its presets and has nothing to tell the user: no message box comes up and
        outlives the test. */
    struct TemplateFolder : presettest::TemporaryFolder
    {
        TemplateFolder() { presettest::writeBytes (file ("zeroPreset.xml"), presettest::defaultPresetText()); }
    };

    /** The engine without devices and a preset section on a fresh folder, with the
        start-up messages of the sections under test already delivered and discarded. */
    struct SectionFixture : ::testing::Test
    {
        Audio audio;
        TemplateFolder folder;
        PresetSection presets { audio, folder.folder };

        /** Delivers the sections' start-up notifications and forgets what they queued. */
        void settleStartUp()
        {
            pumpMessages();
            takeQueued (audio);
        }

        std::vector<std::string> queuedAfterMessages()
        {
            pumpMessages();
            return takeQueued (audio);
        }

        /** One block as the device would run it: the queue is drained into the records. */
        void runAudioBlock()
        {
            float left[64] = {}, right[64] = {};
            float* channels[] = { left, right };
            audio.processBlock (channels, 2, 64, nullptr);
        }
    };

    using Queued = std::vector<std::string>;
}
