// SPDX-License-Identifier: GPL-3.0-or-later
#include "TitleSection.h"

TitleSection::TitleSection()
{
    addAndMakeVisible (titleLabel);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setFont (juce::Font (48.0f, juce::Font::plain));
}

TitleSection::~TitleSection() = default;

void TitleSection::paint (juce::Graphics&) {}

void TitleSection::resized()
{
    // Shifted 20 pixels right of the section, full size: the name sits a little off
    // the window's edge and its right end is clipped by the section.
    titleLabel.setBounds (20, 0, getWidth(), getHeight());
}
