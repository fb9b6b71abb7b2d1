// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace testrig
{
    /** XDG_DATA_HOME names a folder for as long as this lives, then what it named before
        (or nothing), also when a failed assertion ends the test early: a folder left
        named after it has been removed would move the next test's presets. */
    struct ScopedDataHome
    {
        explicit ScopedDataHome (const juce::File& folder)
        {
            if (const char* value = std::getenv ("XDG_DATA_HOME"))
                previous = value;

            setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
        }

        ~ScopedDataHome()
        {
            if (previous)
                setenv ("XDG_DATA_HOME", previous->c_str(), 1);
            else
                unsetenv ("XDG_DATA_HOME");
        }

        std::optional<std::string> previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedDataHome)
    };
}
