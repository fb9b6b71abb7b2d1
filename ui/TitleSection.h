// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The instrument's name, "KAV SYNTH", in the panel's top-left corner. */
class TitleSection : public juce::Component
{
public:
    TitleSection();
    ~TitleSection() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Label titleLabel { {}, "KAV SYNTH" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TitleSection)
};
