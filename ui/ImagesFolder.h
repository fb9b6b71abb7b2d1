#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Where the panel's pictures live: the folder "images" two levels above the running
    executable (beside the build folder in the staged tree, and directly inside
    Contents in a macOS bundle, whose executable sits in Contents/MacOS). */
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
