// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/UiTestSupport.h"
#include "ui/buttons/ArpeggiatorButton.h"
#include "ui/buttons/LEDButton.h"
#include "ui/buttons/PushButton.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using uitest::pump;
using uitest::pumpUntil;

namespace
{
    // Sizes the button before the snapshot so it covers the new bounds; the false leaves child
    // components out of the picture.
    juce::Image paintedAt (juce::Component& button, int width, int height)
    {
        button.setSize (width, height);
        return button.createComponentSnapshot (button.getLocalBounds(), false);
    }

    // One pixel with any alpha makes it false, so an image with no pixels at all counts as
    // transparent.
    bool isTransparentEverywhere (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;

        return true;
    }

    /** The columns the picture covers on the middle row. */
    juce::Range<int> paintedColumns (const juce::Image& image)
    {
        // -1 means nothing painted yet; a fully transparent middle row gives the empty range from
        // -1 to 0.
        int first = -1, last = -1;
        const int y = image.getHeight() / 2;

        for (int x = 0; x < image.getWidth(); ++x)
        {
            if (image.getPixelAt (x, y).getAlpha() == 0)
                continue;

            if (first < 0)
                first = x;

            last = x;
        }

        // The end is exclusive: painted columns 40 to 79 give the range 40 to 80, of length 40.
        return { first, last + 1 };
    }

    /** Every opacity the button takes on, in order. */
    struct RecordingLEDButton : LEDButton
    {
        // Calls the base first so its own handling still runs, then records the opacity as it now
        // is, one entry per change.
        void alphaChanged() override
        {
            LEDButton::alphaChanged();
            levels.push_back (getAlpha());
        }

        std::vector<float> levels;
    };

    /** Every colour the step button takes on, in order. */
    struct RecordingArpeggiatorButton : ArpeggiatorButton
    {
        // Records the button colour after each change, once the base class has handled it.
        void colourChanged() override
        {
            ArpeggiatorButton::colourChanged();
            colours.push_back (colour());
        }

        juce::Colour colour() const { return findColour (juce::TextButton::buttonColourId); }

        std::vector<juce::Colour> colours;
    };

    // The colours the arpeggiator tests expect for an active and an inactive step.
    const juce::Colour opaqueRed { 0xffff0000 };
    const juce::Colour darkGrey { 0xff3a3636 };
}

//==============================================================================
TEST (ImageButtons, DrawTheirPictureForTheStateCentredWithItsAspectKept)
{
    // Makes sure the pictures are on disk for this test; the folder is removed at the end only if
    // it was created here.
    uitest::ScopedShippedImages images;
    LEDButton led;
    PushButton push;
    const std::map<juce::Button*, std::pair<const char*, const char*>> pictureNames {
        { &led, { "redDotOff.png", "redDotOn.png" } },
        { &push, { "redButtonSquareInactive.png", "redButtonSquareActive.png" } } };

    for (auto* button : std::initializer_list<juce::Button*> { &led, &push })
    {
        SCOPED_TRACE (button == &led ? "LEDButton" : "PushButton");

        // The square pictures fill the height of a wide button and sit in its middle.
        button->setToggleState (false, juce::dontSendNotification);
        // At 120 by 40 a square picture that keeps its aspect is at most 40 wide, so when centred
        // it lies in columns 40 to 80; it may be as narrow as 30.
        const auto off = paintedAt (*button, 120, 40);
        button->setToggleState (true, juce::dontSendNotification);
        const auto on = paintedAt (*button, 120, 40);

        for (const auto& image : { off, on })
        {
            const auto columns = paintedColumns (image);
            EXPECT_GE (columns.getStart(), 40);
            EXPECT_LE (columns.getEnd(), 80);
            EXPECT_GE (columns.getLength(), 30);
        }

        // Each state shows its own picture: the middle pixel is nearer to that picture's middle.
        const auto distance = [] (juce::Colour a, juce::Colour b)
        {
            // The sum of the red, green and blue differences; alpha is ignored.
            return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                 + std::abs (a.getBlue() - b.getBlue());
        };
        const auto middleOf = [&] (const char* name)
        {
            const auto picture = juce::ImageFileFormat::loadFrom (images.folder.getChildFile (name));
            return picture.getPixelAt (picture.getWidth() / 2, picture.getHeight() / 2);
        };
        const auto [offName, onName] = pictureNames.at (button);
        const auto offMiddle = middleOf (offName), onMiddle = middleOf (onName);

        // Pixel (60, 20) is the centre of the 120 by 40 snapshot.
        EXPECT_LT (distance (on.getPixelAt (60, 20), onMiddle), distance (on.getPixelAt (60, 20), offMiddle));
        EXPECT_LT (distance (off.getPixelAt (60, 20), offMiddle), distance (off.getPixelAt (60, 20), onMiddle));
    }
}

TEST (ImageButtons, OnIsLitAndOffIsDarkForEverySwitch)
{
    uitest::ScopedShippedImages images;

    // The mean luminance of a picture's middle, where the lamp or the key's face is.
    const auto faceBrightness = [&] (const char* name)
    {
        const auto picture = juce::ImageFileFormat::loadFrom (images.folder.getChildFile (name));
        float sum = 0.0f;
        int count = 0;

        // The middle third in each direction: for a 9 by 9 picture, rows and columns 3 to 5.
        for (int y = picture.getHeight() / 3; y < 2 * picture.getHeight() / 3; ++y)
            for (int x = picture.getWidth() / 3; x < 2 * picture.getWidth() / 3; ++x, ++count)
                sum += picture.getPixelAt (x, y).getPerceivedBrightness();

        // A picture under 3 pixels on a side has an empty middle third, which gives 0 instead of a
        // division by zero.
        return count > 0 ? sum / (float) count : 0.0f;
    };

    for (auto [off, on] : { std::pair { "redDotOff.png", "redDotOn.png" },
                            { "redButtonSquareInactive.png", "redButtonSquareActive.png" } })
    {
        EXPECT_LT (faceBrightness (off), 0.3f) << off;
        EXPECT_GT (faceBrightness (on), 0.6f) << on;
    }
}

TEST (ImageButtons, WithoutTheirPicturesAreInvisibleButStillToggleOnAClick)
{
    // This test needs the images folder without the pictures, so it stops at once if they are
    // still there.
    ASSERT_FALSE (ImagesFolder::get().getChildFile ("redDotOn.png").exists());
    LEDButton led;
    PushButton push;

    for (auto* button : std::initializer_list<juce::Button*> { &led, &push })
    {
        int clicks = 0;
        button->onClick = [&] { ++clicks; };

        // The button is snapshotted in both states, and it must be invisible in each of them.
        EXPECT_TRUE (isTransparentEverywhere (paintedAt (*button, 40, 40)));
        uitest::click (*button);
        EXPECT_TRUE (button->getToggleState());
        EXPECT_TRUE (isTransparentEverywhere (paintedAt (*button, 40, 40)));
        uitest::click (*button);
        EXPECT_FALSE (button->getToggleState());
        // onClick must have run once for each of the two clicks.
        EXPECT_EQ (clicks, 2);
    }
}

TEST (LEDButtonBlink, FadesInSixStepsAndEndsFullyOpaqueWhateverItsState)
{
    for (bool lit : { false, true })
    {
        RecordingLEDButton button;
        button.setToggleState (lit, juce::dontSendNotification);

        button.flash();
        // Seven changes are expected: six fading steps and the return to full opacity.
        ASSERT_TRUE (pumpUntil ([&] { return button.levels.size() >= 7; }));
        pump (200); // a timer left running would go on changing the opacity

        // The steps fall by 0.15 from full: 1 - 0.15 = 0.85 down to 1 - 6 × 0.15 = 0.10, then back
        // to 1. The tolerance is one 8-bit alpha step.
        const std::vector<float> expected { 0.85f, 0.70f, 0.55f, 0.40f, 0.25f, 0.10f, 1.0f };
        ASSERT_EQ (button.levels.size(), expected.size());

        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (button.levels[i], expected[i], 1.0f / 255.0f) << "step " << i;

        // The blink changes only the opacity and leaves the toggle state as it was set.
        EXPECT_EQ (button.getAlpha(), 1.0f);
        EXPECT_EQ (button.getToggleState(), lit);
    }
}

TEST (LEDButtonBlink, AFlashDuringABlinkStartsItAgainAtFullOpacity)
{
    RecordingLEDButton button;
    button.flash();
    // Two recorded changes mean the first blink is under way.
    ASSERT_TRUE (pumpUntil ([&] { return button.levels.size() >= 2; }));

    button.levels.clear();
    button.flash();
    // Waits until the restarted blink has finished, back at full opacity with at least seven
    // changes recorded.
    ASSERT_TRUE (pumpUntil ([&] { return button.getAlpha() == 1.0f && button.levels.size() >= 7; }));
    EXPECT_EQ (button.levels.front(), 1.0f); // set back at once
    // After the restart the fade begins again from its first step, not from where the interrupted
    // blink was.
    EXPECT_NEAR (button.levels[1], 0.85f, 1.0f / 255.0f);
}

//==============================================================================
TEST (ArpeggiatorButtonColours, OpaqueRedWhenActiveDarkGreyWhenNot)
{
    ArpeggiatorButton button;
    // A newly made step starts out active.
    EXPECT_TRUE (button.getState());
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), opaqueRed);

    button.setState (false);
    EXPECT_FALSE (button.getState());
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), darkGrey);
    // Clearly off: opaque, dark and without the red of every active and flashing step.
    const auto off = button.findColour (juce::TextButton::buttonColourId);
    EXPECT_EQ (off.getAlpha(), 255);
    EXPECT_LT (off.getBrightness(), 0.3f);
    EXPECT_LT (off.getSaturation(), 0.2f);

    button.setState (true);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), opaqueRed);
}

TEST (ArpeggiatorButtonColours, AFlashStartsWhiteAndFadesBackToRed)
{
    RecordingArpeggiatorButton button;
    button.flash();
    // Eight colours are expected; the extra pump lets any timer still running add more, which the
    // count check would catch.
    ASSERT_TRUE (pumpUntil ([&] { return button.colours.size() >= 8; }));
    pump (200);

    ASSERT_EQ (button.colours.size(), 8u); // white, six fading steps, red
    EXPECT_EQ (button.colours.front(), juce::Colours::white);
    EXPECT_EQ (button.colours.back(), opaqueRed);

    // Each colour after the white one stays opaque with full red and with green equal to blue, so
    // it is a blend of white and red. Green falls at every step, so each colour is nearer to red
    // than the one before it.
    for (size_t i = 1; i < button.colours.size(); ++i)
    {
        const auto colour = button.colours[i];
        EXPECT_EQ (colour.getRed(), 255) << i;
        EXPECT_EQ (colour.getAlpha(), 255) << i;
        EXPECT_EQ (colour.getGreen(), colour.getBlue()) << i;
        EXPECT_LT (colour.getGreen(), button.colours[i - 1].getGreen()) << i;
    }

    // The overlay at 0.85: white over red, about 85 per cent of the way to white.
    EXPECT_NEAR (button.colours[1].getGreen(), 217, 1);
}

TEST (ArpeggiatorButtonColours, AnInactiveStepDoesNotFlash)
{
    RecordingArpeggiatorButton button;
    button.setState (false);
    // Drops the colour recorded by setState, so only changes caused by flash() are left.
    button.colours.clear();

    button.flash();
    // Lets the message loop run, so any timer that flash() started would have had time to fire.
    pump (150);
    EXPECT_TRUE (button.colours.empty());
    EXPECT_EQ (button.colour(), darkGrey);
}

TEST (ArpeggiatorButtonColours, SwitchedOffDuringAFlashItShowsDarkGreyAndTheFlashStops)
{
    RecordingArpeggiatorButton button;
    button.flash();
    ASSERT_TRUE (pumpUntil ([&] { return button.colours.size() >= 2; })); // one tick in

    button.setState (false);
    EXPECT_EQ (button.colour(), darkGrey);
    // From here on, any recorded colour could only come from a fade that is still running.
    button.colours.clear();

    pump (300);
    EXPECT_EQ (button.colour(), darkGrey);
    EXPECT_TRUE (button.colours.empty()); // no fade carried on over the inactive colour
    // Switching the step off during the flash must leave it off when the flash ends.
    EXPECT_FALSE (button.getState());
}
