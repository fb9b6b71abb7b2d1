#include "PluginFolders.h"

#include <cstdlib>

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
    // The XDG rule: a relative path in the variable is to be ignored.
    const char* dataHome = std::getenv ("XDG_DATA_HOME");
    const juce::String path = dataHome != nullptr ? juce::String::fromUTF8 (dataHome) : juce::String();

    const auto base = juce::File::isAbsolutePath (path)
                          ? juce::File (path)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");

    return base.getChildFile ("KAV_Radudireri").getChildFile ("presets");
}

juce::File PluginFolders::preparePresetFolder()
{
    const auto folder = presetFolder();
    folder.createDirectory();

    const auto target = folder.getChildFile ("zeroPreset.xml");

    if (! target.existsAsFile())
    {
        // Beside the final name first, then moved: another instance starting at the same
        // moment never reads half a template.
        const auto source = bundleResources().getChildFile ("zeroPreset.xml");
        const auto partial = folder.getNonexistentChildFile (".zeroPreset", ".partial", false);

        if (source.copyFileTo (partial) && ! partial.moveFileTo (target))
            partial.deleteFile();
    }

    return folder;
}
