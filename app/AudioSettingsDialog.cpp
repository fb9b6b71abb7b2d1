// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioSettingsDialog.h"

AudioSettingsDialog::AudioSettingsDialog (juce::Component& view, juce::Component& centreAround)
    : DialogWindow ("Audio Settings", juce::Colours::lightgrey,
                    true,   // Escape closes it
                    true,   // on the desktop
                    juce::Component::getApproximateScaleFactorForComponent (&centreAround))
{
    setUsingNativeTitleBar (true);
    setContentNonOwned (&view, true);   // and follows the view's height as devices change
    centreAroundComponent (&centreAround, getWidth(), getHeight());
    setResizable (false, false);
}

void AudioSettingsDialog::closeButtonPressed()
{
    setVisible (false);   // which ends its modal loop
}
