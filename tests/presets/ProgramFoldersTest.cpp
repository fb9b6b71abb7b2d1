// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/ProgramFolders.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
    /** Sets an environment variable for the scope, then puts back what was there. */
    struct ScopedVariable
    {
        ScopedVariable (const char* variableName, std::optional<juce::String> value) : name (variableName)
        {
            if (const char* old = std::getenv (name))
                before = juce::String::fromUTF8 (old);

            set (value);
        }

        ~ScopedVariable() { set (before); }

        void set (const std::optional<juce::String>& value)
        {
            if (value)
                setenv (name, value->toRawUTF8(), 1);
            else
                unsetenv (name);
        }

        const char* name;
        std::optional<juce::String> before;
    };

    void touch (const juce::File& file, const juce::String& text = "x")
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
    }
}

TEST (ProgramFolders, InstalledWhereTheDataFolderBesideBinHoldsTheTemplateStagedOtherwise)
{
    testrig::TemporaryFolder temp;
    const auto root = temp.folder;
    const auto userPresets = root.getChildFile ("home/.local/share/KAV_Radudireri/presets");

    // An installed tree, in a DESTDIR as a package build leaves it.
    const auto installedExe = root.getChildFile ("destdir/usr/bin/KAV_Radudireri");
    // The data folder is found from the bin folder by the path ProgramFolders itself reports, so
    // this test follows that path if it changes.
    const auto installedData = installedExe.getParentDirectory().getChildFile (ProgramFolders::installedDataFromBin());
    touch (installedExe);
    // The template in the data folder is what the installed case rests on; the next case has a
    // data folder without it.
    touch (installedData.getChildFile ("zeroPreset.xml"));

    // A bin folder whose data folder has pictures but no template: not an installed
    // program, so it looks five folders up as in the staged tree.
    const auto halfExe = root.getChildFile ("half/usr/bin/KAV_Radudireri");
    touch (halfExe);
    touch (halfExe.getParentDirectory().getChildFile (ProgramFolders::installedDataFromBin()).getChildFile ("images/redDotOn.png"));
    // Five folders up from root/half/usr/bin/KAV_Radudireri are bin, usr, half, root and root's
    // parent, so the staged rule puts presets in root's parent.
    const auto halfPresets = root.getParentDirectory().getChildFile ("resourcesFolder");

    // The build's staged tree.
    const auto stage = root.getChildFile ("build/stage");
    const auto stagedExe = stage.getChildFile ("KAV_Radudireri/Builds/Linux/build/KAV_Radudireri");
    touch (stagedExe);

    // One expected layout per executable: whether it counts as installed, and where images, the
    // template and presets are then looked for.
    struct Case
    {
        const char* what;
        juce::File executable;
        bool installed;
        juce::File images, presetTemplate, presets;
    };
    // The staged cases put images two folders up from the executable, beside Builds/Linux/build.
    // The last case names paths that do not exist, so the staged layout must follow from the path
    // alone.
    const Case cases[] = {
        { "installed", installedExe, true, installedData.getChildFile ("images"),
          installedData.getChildFile ("zeroPreset.xml"), userPresets },
        { "data folder without template", halfExe, false, root.getChildFile ("half/usr/images"),
          halfPresets.getChildFile ("zeroPreset.xml"), halfPresets },
        { "staged", stagedExe, false, stage.getChildFile ("KAV_Radudireri/Builds/Linux/images"),
          stage.getChildFile ("resourcesFolder/zeroPreset.xml"), stage.getChildFile ("resourcesFolder") },
        { "staged, nothing on disk", juce::File ("/opt/stage/KAV_Radudireri/Builds/Linux/build/KAV_Radudireri"), false,
          juce::File ("/opt/stage/KAV_Radudireri/Builds/Linux/images"), juce::File ("/opt/stage/resourcesFolder/zeroPreset.xml"),
          juce::File ("/opt/stage/resourcesFolder") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // userPresets is passed in rather than read from the environment. Only the installed case
        // expects it back; staged cases keep presets in resourcesFolder.
        const auto layout = ProgramFolders::forExecutable (c.executable, userPresets);
        EXPECT_EQ (layout.installed, c.installed);
        // Full path strings are compared so that a failure prints both paths.
        EXPECT_EQ (layout.images.getFullPathName(), c.images.getFullPathName());
        EXPECT_EQ (layout.presetTemplate.getFullPathName(), c.presetTemplate.getFullPathName());
        EXPECT_EQ (layout.presets.getFullPathName(), c.presets.getFullPathName());
    }
}

TEST (ProgramFolders, UserPresetFolderFollowsAnAbsoluteXdgDataHomeElseTheHomeFolder)
{
    testrig::TemporaryFolder temp;
    // HOME points at the temporary folder, so the fallback lands in a known place, and the real
    // value comes back when the test ends.
    const ScopedVariable home ("HOME", temp.folder.getFullPathName());
    const auto inHome = temp.folder.getChildFile (".local/share/KAV_Radudireri/presets");

    struct Case { const char* what; std::optional<juce::String> dataHome; juce::File expected; };
    // Only an absolute XDG_DATA_HOME is used. Unset, empty and relative values all fall back to
    // the folder under HOME.
    const Case cases[] = {
        { "absolute", temp.folder.getChildFile ("data").getFullPathName(), temp.folder.getChildFile ("data/KAV_Radudireri/presets") },
        { "unset", std::nullopt, inHome },
        { "empty", juce::String(), inHome },
        { "relative, which the rule says to ignore", juce::String ("data"), inHome },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Declared inside the loop, so each case sets the variable and restores it before the next
        // case begins.
        const ScopedVariable dataHome ("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ (ProgramFolders::userPresetFolder().getFullPathName(), c.expected.getFullPathName());
    }
}

TEST (ProgramFolders, PreparingAFolderGivesItTheTemplateOnceAndKeepsWhatIsThere)
{
    testrig::TemporaryFolder temp;
    const auto shipped = temp.file ("share/zeroPreset.xml");
    touch (shipped, "<shipped template/>");

    struct Case
    {
        const char* what;
        juce::File folder;
        std::optional<juce::String> templateThere;   ///< what the folder's template holds before
        juce::File source;
        std::optional<juce::String> templateAfter;   ///< nothing: no template
    };
    // The cases cover missing parent folders, a template that must not be overwritten, and a
    // source that is missing.
    const Case cases[] = {
        { "first use, folders missing", temp.file ("a/b/presets"), std::nullopt, shipped, juce::String ("<shipped template/>") },
        { "a template is there already", temp.file ("kept"), juce::String ("<older template/>"), shipped, juce::String ("<older template/>") },
        { "nothing to copy", temp.file ("none"), std::nullopt, temp.file ("share/missing.xml"), std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The existing template is written before the call, so keeping it shows that the call did
        // not replace it.
        if (c.templateThere)
            touch (c.folder.getChildFile ("zeroPreset.xml"), *c.templateThere);

        // The folder given is returned even when nothing was copied, and it is created, parents
        // included, when missing.
        EXPECT_EQ (ProgramFolders::preparePresetFolder (c.folder, c.source), c.folder);
        EXPECT_TRUE (c.folder.isDirectory());

        const auto target = c.folder.getChildFile ("zeroPreset.xml");
        // The template exists afterwards exactly when the case expects contents for it.
        EXPECT_EQ (target.existsAsFile(), c.templateAfter.has_value());

        if (c.templateAfter)
        {
            EXPECT_EQ (target.loadFileAsString(), *c.templateAfter);
        }

        // Nothing half-copied stays behind.
        EXPECT_EQ (c.folder.getNumberOfChildFiles (juce::File::findFiles), c.templateAfter ? 1 : 0);
    }
}
