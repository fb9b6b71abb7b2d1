#pragma once

#include <juce_core/juce_core.h>

namespace testrig
{
    /** A fresh folder under the system's temporary folder, removed with everything in it. */
    struct TemporaryFolder
    {
        explicit TemporaryFolder (const juce::String& prefix = "kav_test")
        {
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getNonexistentChildFile (prefix, {}, false);
            folder.createDirectory();
        }

        ~TemporaryFolder() { folder.deleteRecursively(); }

        juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

        juce::File folder;

        JUCE_DECLARE_NON_COPYABLE (TemporaryFolder)
    };
}
