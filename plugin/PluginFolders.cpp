// SPDX-License-Identifier: GPL-3.0-or-later
#include "PluginFolders.h"

#include "presets/ProgramFolders.h"

// Looks in the library's own folder first, then in its parent. If neither has a "Resources"
// folder, it returns the path beside the library even though that folder does not exist.
juce::File PluginFolders::bundleResources()
{
    const auto library = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    for (auto folder : { library.getParentDirectory(), library.getParentDirectory().getParentDirectory() })
        if (folder.getChildFile ("Resources").isDirectory())
            return folder.getChildFile ("Resources");

    return library.getParentDirectory().getChildFile ("Resources");
}

juce::File PluginFolders::presetFolder()
{
    return ProgramFolders::userPresetFolder();
}

juce::File PluginFolders::preparePresetFolder()
{
    // The preset template is taken from the bundle, while the folder it is copied into is in the
    // user's data folder.
    return ProgramFolders::preparePresetFolder (presetFolder(), bundleResources().getChildFile (ProgramFolders::templateFileName));
}
