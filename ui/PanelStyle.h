// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the sections draw alike beyond the framework's look-and-feel. */
namespace PanelStyle
{
    /** The small captions of the filter, envelope, master level and arpeggiator controls. */
    inline juce::Font captionFont() { return juce::Font (11.0f, juce::Font::plain); }
}
