// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Where the panel's pictures live: the program's images folder (see ProgramFolders:
    "images" two levels above the executable in the staged tree, the installed data
    folder's "images" once installed), or the folder a plug-in names. */
class ImagesFolder
{
public:
    /** The folder, whether or not it exists. */
    static juce::File get();

    /** For a plug-in, whose library sits in a bundle rather than in the staged tree:
        from now on get() names this folder. Message thread, before a panel is built. */
    static void useFolder (const juce::File& folder);

    /** The picture of that name from the folder; an empty image when the file is
        missing or unreadable, so a button or picture without it simply draws nothing. */
    static juce::Image load (const juce::String& fileName);
};
