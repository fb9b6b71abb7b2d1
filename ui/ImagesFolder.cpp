// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImagesFolder.h"

#include "presets/ProgramFolders.h"

namespace
{
    // A function-local static, built on first use; it stays a default File until useFolder names
    // one.
    juce::File& chosenFolder()
    {
        static juce::File folder;
        return folder;
    }
}

void ImagesFolder::useFolder (const juce::File& folder)
{
    chosenFolder() = folder;
}

juce::File ImagesFolder::get()
{
    // A default File means no folder was named, so the program's own images folder is used.
    if (chosenFolder() != juce::File())
        return chosenFolder();

    return ProgramFolders::ofRunningProgram().images;
}

juce::Image ImagesFolder::load (const juce::String& fileName)
{
    return juce::ImageFileFormat::loadFrom (get().getChildFile (fileName));
}
