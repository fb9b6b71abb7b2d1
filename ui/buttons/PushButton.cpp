// SPDX-License-Identifier: GPL-3.0-or-later
#include "PushButton.h"

#include "ui/ImagesFolder.h"

PushButton::PushButton (const juce::String& name)
    : juce::Button (name),
      inactiveImage (ImagesFolder::load ("redButtonSquareInactive.png")),
      activeImage (ImagesFolder::load ("redButtonSquareActive.png"))
{
    // Each click flips the toggle state, which paintButton() reads to choose the down or up image.
    setClickingTogglesState (true);
}

PushButton::~PushButton() = default;

void PushButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto& image = getToggleState() ? activeImage : inactiveImage;
    // The image is scaled to fit the button's bounds, keeping its proportions, and centred.
    g.drawImageWithin (image, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred, false);
}
