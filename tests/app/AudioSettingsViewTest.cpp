// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AudioSettingsView.h"

#include <gtest/gtest.h>

TEST (AudioSettingsView, SaysAboveTheSelectorWhyNoOutputRunsAndWhatToDo)
{
    juce::AudioDeviceManager nothingOpened;
    const AudioSettingsView quiet (nothingOpened, {});
    EXPECT_FALSE (quiet.isShowingProblem());
    EXPECT_EQ (quiet.getWidth(), AudioSettingsView::width);

    // The device layer's reasons can run over several lines: the first one says it.
    const AudioSettingsView silent (nothingOpened, "no JACK server runs and no sound card answers\nmore detail");
    EXPECT_TRUE (silent.isShowingProblem());
    EXPECT_TRUE (silent.getProblemText().contains ("no JACK server runs and no sound card answers."));
    EXPECT_FALSE (silent.getProblemText().contains ("more detail"));
    EXPECT_TRUE (silent.getProblemText().contains ("Start a JACK server or connect a sound card"));

    // The line comes on top of the selector, which keeps its room.
    EXPECT_EQ (silent.getWidth(), AudioSettingsView::width);
    EXPECT_EQ (silent.getHeight(), quiet.getHeight() + AudioSettingsView::problemHeight);
}
