// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace testrig
{
    /** A new, empty folder under the system's temporary folder, made by mkdtemp, so test
        processes running side by side never share one (a name found free and then
        created can be taken by another process in between). */
    inline juce::File makeTemporaryFolder (const juce::String& prefix)
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile (prefix + "_XXXXXX").getFullPathName().toStdString();

        return ::mkdtemp (pattern.data()) != nullptr ? juce::File (pattern) : juce::File();
    }

    /** A fresh folder under the system's temporary folder, removed with everything in it. */
    struct TemporaryFolder
    {
        explicit TemporaryFolder (const juce::String& prefix = "kav_test")
            : folder (makeTemporaryFolder (prefix))
        {
        }

        ~TemporaryFolder() { folder.deleteRecursively(); }

        juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

        juce::File folder;

        JUCE_DECLARE_NON_COPYABLE (TemporaryFolder)
    };
}
