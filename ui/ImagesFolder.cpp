#include "ImagesFolder.h"

juce::File ImagesFolder::get()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
               .getParentDirectory()
               .getParentDirectory()
               .getChildFile ("images");
}

juce::Image ImagesFolder::load (const juce::String& fileName)
{
    return juce::ImageFileFormat::loadFrom (get().getChildFile (fileName));
}
