#include "app/MainContentComponent.h"
#include "engine/Audio.h"

#include <gtest/gtest.h>

namespace
{
    struct ContentFixture : ::testing::Test
    {
        Audio audio { Audio::Devices::none };
        MainContentComponent content { audio };
    };
}

TEST_F (ContentFixture, IsAWhite1200By700AreaWithThePanelFillingIt)
{
    EXPECT_EQ (content.getWidth(), 1200);
    EXPECT_EQ (content.getHeight(), 700);
    ASSERT_EQ (content.getNumChildComponents(), 1);
    EXPECT_EQ (content.getChildComponent (0)->getBounds(), content.getLocalBounds());

    const auto snapshot = content.createComponentSnapshot (content.getLocalBounds());
    for (auto [x, y] : { std::pair { 0, 0 }, { 1199, 699 }, { 1199, 1 } })
        EXPECT_EQ (snapshot.getPixelAt (x, y), juce::Colours::white) << x << "," << y;
}

TEST_F (ContentFixture, MenuBarHasOnlyFileWithAudioPrefrences)
{
    EXPECT_EQ (content.getMenuBarNames(), juce::StringArray { "File" });

    auto file = content.getMenuForIndex (0, "File");
    juce::PopupMenu::MenuItemIterator items (file);
    ASSERT_TRUE (items.next());
    const auto& item = items.getItem();
    EXPECT_EQ (item.itemID, 1);
    EXPECT_EQ (item.text, "Audio Prefrences");
    EXPECT_TRUE (item.isEnabled);
    EXPECT_FALSE (item.isTicked);
    EXPECT_FALSE (items.next());

    EXPECT_EQ (content.getMenuForIndex (1, {}).getNumItems(), 0);
}

TEST_F (ContentFixture, AudioPrefrencesOpensAModalAudioSettingsDialogThatEscapeCloses)
{
    juce::String title;
    juce::Rectangle<int> selectorBounds;
    bool resizable = true;

    // While the modal loop runs, look at the dialog and press Escape on it.
    juce::Timer::callAfterDelay (300, [&]
    {
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent()))
        {
            title = dialog->getName();
            resizable = dialog->isResizable();
            if (auto* selector = dialog->getContentComponent())
                selectorBounds = selector->getBounds();
            static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        }
    });

    const auto started = juce::Time::getMillisecondCounter();
    content.menuItemSelected (1, 0); // returns once the dialog is closed

    EXPECT_EQ (title, "Audio Settings");
    // The selector is asked for 450 x 350; the framework then fits its height to the
    // controls the current devices need.
    EXPECT_EQ (selectorBounds.getWidth(), 450);
    EXPECT_GT (selectorBounds.getHeight(), 0);
    EXPECT_FALSE (resizable);
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 10000u);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (ContentFixture, OtherMenuItemsDoNothing)
{
    content.menuItemSelected (2, 0);
    content.menuItemSelected (1, 1);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}
