// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramFolders.h"

#include <cstdlib>

ProgramFolders::Layout ProgramFolders::forExecutable (const juce::File& executable, const juce::File& userPresets)
{
    const auto installedData = executable.getParentDirectory().getChildFile (installedDataFromBin());

    if (installedData.getChildFile (templateFileName).existsAsFile())
        return { true, installedData.getChildFile ("images"), installedData.getChildFile (templateFileName), userPresets };

    // The staged tree: stage/resourcesFolder and stage/KAV_Radudireri/Builds/Linux/images,
    // the executable in stage/KAV_Radudireri/Builds/Linux/build.
    auto stage = executable;

    for (int level = 0; level < 5; ++level)
        stage = stage.getParentDirectory();

    const auto resources = stage.getChildFile ("resourcesFolder");
    return { false, executable.getParentDirectory().getParentDirectory().getChildFile ("images"),
             resources.getChildFile (templateFileName), resources };
}

juce::String ProgramFolders::installedDataFromBin()
{
    return KAV_DATA_FROM_BIN;
}

ProgramFolders::Layout ProgramFolders::ofRunningProgram()
{
    return forExecutable (runningExecutable(), userPresetFolder());
}

juce::File ProgramFolders::userPresetFolder()
{
    // The XDG rule: a relative path in the variable is to be ignored.
    const char* dataHome = std::getenv ("XDG_DATA_HOME");
    const juce::String path = dataHome != nullptr ? juce::String::fromUTF8 (dataHome) : juce::String();

    const auto base = juce::File::isAbsolutePath (path)
                          ? juce::File (path)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");

    return base.getChildFile ("KAV_Radudireri").getChildFile ("presets");
}

juce::File ProgramFolders::preparePresetFolder (const juce::File& folder, const juce::File& presetTemplate)
{
    folder.createDirectory();

    const auto target = folder.getChildFile (templateFileName);

    if (! target.existsAsFile())
    {
        // Beside the final name first, then moved: another program starting at the same
        // moment never reads half a template.
        const auto partial = folder.getNonexistentChildFile (".zeroPreset", ".partial", false);

        if (presetTemplate.copyFileTo (partial) && ! partial.moveFileTo (target))
            partial.deleteFile();
    }

    return folder;
}

juce::File ProgramFolders::runningExecutable()
{
    // The framework names the executable by the path it was started with, which is only
    // a bare name for a program found through PATH.
    const auto real = juce::File ("/proc/self/exe").getLinkedTarget();

    if (real.existsAsFile())
        return real;

    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}
