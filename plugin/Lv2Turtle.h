// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

/** Mends the LV2 bundle's description as the framework's generator writes it
    (dsp.ttl, from the plug-in at build time). The generator describes every parameter as
    a float with a range, and a choice or switch as an enumeration whose points it writes
    as 0..1 fractions although the parameter's range is its plain values; it gives the
    maintainer an empty homepage and e-mail address, which hosts read as the file's own
    path. This writes each parameter's description afresh from HostParameters: whole
    numbers marked integer, choices as enumerations of their labelled plain values,
    switches as toggles, units where they mean something; and leaves the empty addresses
    out. */
class Lv2Turtle
{
public:
    /** dsp.ttl as the generator wrote it, mended. Text it does not know is kept. */
    static juce::String mend (const juce::String& dspTurtle);

    /** The description of host parameter `slot`, as one Turtle statement. */
    static juce::String describeParameter (int slot);

    /** Mends dsp.ttl beside the plug-in's library in its bundle. */
    static juce::Result mendBundle (const juce::File& library);
};
