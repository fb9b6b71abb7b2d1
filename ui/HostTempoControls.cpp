// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostTempoControls.h"

#include "ui/PanelStyle.h"

HostTempoControls::HostTempoControls (HostTempo& tempo, juce::Slider& knob)
    : hostTempo (tempo),
      tempoKnob (knob)
{
}

void HostTempoControls::addTo (juce::Component& section)
{
    if (! hostTempo.isOffered())
        return;

    // The knob's look and range, so the pointer stands where the knob's own would for
    // that tempo (at an end for a tempo beyond the range; the text says the exact one).
    shownTempo.setComponentID ("hostTempo");
    shownTempo.setSliderStyle (tempoKnob.getSliderStyle());
    shownTempo.setTextBoxStyle (tempoKnob.getTextBoxPosition(), true, tempoKnob.getTextBoxWidth(), tempoKnob.getTextBoxHeight());
    shownTempo.setRange (tempoKnob.getMinimum(), tempoKnob.getMaximum());
    shownTempo.textFromValueFunction = [this] (double) { return tempoText (shownBpm); };
    shownTempo.setEnabled (false);
    section.addChildComponent (shownTempo);

    shownTempoCaption.setFont (PanelStyle::captionFont());
    shownTempoCaption.setJustificationType (juce::Justification::centred);
    shownTempoCaption.attachToComponent (&shownTempo, false);

    followSwitch.setComponentID ("followHostTempo");
    followSwitch.setToggleState (hostTempo.isFollowed(), juce::dontSendNotification);
    followSwitch.addListener (this);
    section.addAndMakeVisible (followSwitch);

    refresh();
    startTimerHz (pollHz);
}

HostTempoControls::~HostTempoControls()
{
    stopTimer();
    followSwitch.removeListener (this);
}

void HostTempoControls::setBounds (juce::Rectangle<int> switchBounds)
{
    followSwitch.setBounds (switchBounds);
    shownTempo.setBounds (tempoKnob.getBounds());
}

void HostTempoControls::refresh()
{
    if (! hostTempo.isOffered())
        return;

    // A restored session may have changed the setting.
    followSwitch.setToggleState (hostTempo.isFollowed(), juce::dontSendNotification);

    const double bpm = hostTempo.tempoInForce();
    const bool fromHost = bpm > 0.0;

    if (fromHost && bpm != shownBpm)
    {
        shownBpm = bpm;
        shownTempo.setValue (bpm, juce::dontSendNotification);
        shownTempo.updateText();
    }

    shownTempo.setVisible (fromHost);
    tempoKnob.setVisible (! fromHost);
}

void HostTempoControls::buttonClicked (juce::Button*)
{
    hostTempo.setFollowed (followSwitch.getToggleState());
}

juce::String HostTempoControls::tempoText (double bpm)
{
    // As the host shows it: 120, 92.5, 133.33.
    return juce::String (bpm, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}
