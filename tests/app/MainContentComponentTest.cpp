// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/KAV_RadudireriApplication.h"
#include "app/MainContentComponent.h"
#include "devices/DeviceHost.h"
#include "engine/Audio.h"
#include "support/SignalChecks.h"
#include "support/PresetText.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
    struct ContentFixture : ::testing::Test
    {
        Audio audio;
        DeviceHost devices { audio, DeviceHost::Devices::none };
        // A preset folder with its template, so that no "presets not read" message
        // comes up over the window while a test works with it.
        testrig::TemporaryFolder presetFolder;
        bool hasTemplate = (testrig::writeBytes (presetFolder.file ("zeroPreset.xml"), testrig::defaultPresetText()), true);
        MainContentComponent content { audio, devices, presetFolder.folder };
    };

    /** Runs the engine's audio block for `seconds`, as a device at its default rate would. */
    juce::AudioBuffer<float> render (Audio& audio, double seconds)
    {
        constexpr int block = 512;
        const int total = (int) (seconds * audio.deviceSampleRate->target.load());
        juce::AudioBuffer<float> out (2, total + block);

        for (int start = 0; start < total; start += block)
        {
            float* channels[] = { out.getWritePointer (0, start), out.getWritePointer (1, start) };
            audio.processBlock (channels, 2, block, nullptr);
        }

        out.setSize (2, total, true);
        return out;
    }

    bool isSilent (const juce::AudioBuffer<float>& sound)
    {
        return sound.getMagnitude (0, sound.getNumSamples()) < 1.0e-4f;
    }

    /** Closes every modal window that opens while it lives, and counts them: one
        opened where none should be would otherwise hold the test in its modal loop. */
    struct ModalWatchdog : juce::Timer
    {
        ModalWatchdog() { startTimer (50); }
        ~ModalWatchdog() override { stopTimer(); }

        void timerCallback() override
        {
            if (auto* modal = juce::Component::getCurrentlyModalComponent())
            {
                ++opened;
                modal->exitModalState (0);
            }
        }

        int opened = 0;
    };

    /** Shows the content in a window of its own and gives it the keyboard focus. */
    bool showWithFocus (juce::Component& component)
    {
        component.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        component.setVisible (true);

        for (int i = 0; i < 50 && ! component.hasKeyboardFocus (true); ++i)
        {
            component.grabKeyboardFocus();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }

        return component.hasKeyboardFocus (true);
    }
}

TEST_F (ContentFixture, IsAWhite1200By700AreaWithThePanelFillingIt)
{
    EXPECT_EQ (content.getWidth(), 1200);
    EXPECT_EQ (content.getHeight(), 700);
    ASSERT_GE (content.getNumChildComponents(), 1);
    EXPECT_EQ (content.getChildComponent (0)->getBounds(), content.getLocalBounds());

    // The only other child is the silent-start notice, hidden: these devices opened none.
    for (int i = 1; i < content.getNumChildComponents(); ++i)
        EXPECT_FALSE (content.getChildComponent (i)->isVisible());

    const auto snapshot = content.createComponentSnapshot (content.getLocalBounds());
    for (auto [x, y] : { std::pair { 0, 0 }, { 1199, 699 }, { 1199, 1 } })
        EXPECT_EQ (snapshot.getPixelAt (x, y), juce::Colours::white) << x << "," << y;
}

TEST_F (ContentFixture, MenuBarHasOnlyFileWithAudioPrefrencesAllNotesOffAndQuit)
{
    EXPECT_EQ (content.getMenuBarNames(), juce::StringArray { "File" });

    auto file = content.getMenuForIndex (0, "File");
    juce::PopupMenu::MenuItemIterator items (file);

    for (auto [id, text] : { std::pair { 1, "Audio Prefrences" }, { 2, "All Notes Off" }, { 0, "" }, { 3, "Quit" } })
    {
        ASSERT_TRUE (items.next());
        const auto& item = items.getItem();
        EXPECT_EQ (item.isSeparator, id == 0);
        EXPECT_EQ (item.itemID, id);
        EXPECT_EQ (item.text, text);
        EXPECT_TRUE (item.isSeparator || item.isEnabled);
        EXPECT_FALSE (item.isTicked);
        // Quit shows its key.
        EXPECT_EQ (item.shortcutKeyDescription.containsIgnoreCase ("ctrl") && item.shortcutKeyDescription.endsWith ("Q"), id == 3);
    }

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
    // What a handler answering the wrong item could do: ask to quit, open the settings
    // dialog, stop the notes, change the sound.
    int quits = 0;
    content.onQuitRequest = [&] { ++quits; };
    ModalWatchdog dialogs;

    ASSERT_TRUE (content.keyPressed (juce::KeyPress ('h')));
    ASSERT_FALSE (isSilent (render (audio, 0.2)));
    const auto soundBefore = audio.storedValues();

    struct Item { int id, menu; };
    for (const auto [id, menu] : { Item { 4, 0 }, Item { 0, 0 }, Item { -1, 0 },
                                   Item { MainContentComponent::audioPreferencesItemId, 1 },
                                   Item { MainContentComponent::allNotesOffItemId, 1 },
                                   Item { MainContentComponent::quitItemId, 1 } })
    {
        SCOPED_TRACE ("item " + juce::String (id) + " of menu " + juce::String (menu));
        content.menuItemSelected (id, menu);

        EXPECT_EQ (dialogs.opened, 0);
        EXPECT_EQ (quits, 0);
        render (audio, 0.2);                    // the default release is 0.1 s
        EXPECT_FALSE (isSilent (render (audio, 0.1))) << "the held key was stopped";
        const auto sound = audio.storedValues();
        EXPECT_TRUE (sound.floats == soundBefore.floats && sound.ints == soundBefore.ints && sound.bools == soundBefore.bools);
    }

    content.releaseComputerKeyboard();
}

TEST_F (ContentFixture, FileQuitAndCtrlQAskTheWindowToEndTheProgram)
{
    int quits = 0;
    content.onQuitRequest = [&] { ++quits; };
    ASSERT_TRUE (showWithFocus (content));
    auto* window = content.getPeer();
    ASSERT_NE (window, nullptr);

    juce::TextEditor textBox;
    content.addAndMakeVisible (textBox);
    textBox.setBounds (10, 10, 100, 24);

    const auto ctrl = juce::ModifierKeys::ctrlModifier, alt = juce::ModifierKeys::altModifier;
    const struct
    {
        const char* name;
        std::function<void()> act;
        bool quits;
    } cases[] {
        { "File > Quit", [&] { content.menuItemSelected (MainContentComponent::quitItemId, 0); }, true },
        { "Ctrl+Q", [&] { window->handleKeyPress (juce::KeyPress ('q', ctrl, 0)); }, true },
        { "Ctrl+Q as X reports it", [&] { window->handleKeyPress (juce::KeyPress ('Q', ctrl, 0x11)); }, true },
        { "Ctrl+Q in a text box being edited", [&] { textBox.grabKeyboardFocus();
                                                     window->handleKeyPress (juce::KeyPress ('q', ctrl, 0));
                                                     content.grabKeyboardFocus(); }, true },
        { "Q alone", [&] { window->handleKeyPress (juce::KeyPress ('q', {}, 'q')); }, false },
        { "Alt+Q", [&] { window->handleKeyPress (juce::KeyPress ('q', alt, 0)); }, false },
        { "Ctrl+W", [&] { window->handleKeyPress (juce::KeyPress ('w', ctrl, 0)); }, false },
    };

    for (const auto& c : cases)
    {
        const int before = quits;
        c.act();
        EXPECT_EQ (quits - before, c.quits ? 1 : 0) << c.name;
    }

    EXPECT_EQ (textBox.getText(), "") << "the text box took Ctrl+Q as text";
    content.removeFromDesktop();
}

//==============================================================================
TEST_F (ContentFixture, ComputerKeyboardPlaysIntoTheEngineAndFocusLossStopsIt)
{
    using namespace SignalChecks;
    const double rate = audio.deviceSampleRate->target.load();

    EXPECT_TRUE (content.getWantsKeyboardFocus());
    EXPECT_FALSE (content.keyPressed (juce::KeyPress ('h', juce::ModifierKeys::ctrlModifier, 0)))
        << "shortcuts are not notes";
    EXPECT_TRUE (isSilent (render (audio, 0.2)));

    ASSERT_TRUE (content.keyPressed (juce::KeyPress ('h')));
    const auto held = render (audio, 0.5);
    EXPECT_NEAR (measureFrequency (held, rate, (int) (0.2 * rate), held.getNumSamples()), 440.0, 0.5);

    // The content never had the focus here, so its loss leaves nothing to keep it.
    content.focusLost (juce::Component::focusChangedDirectly);
    render (audio, 0.5);                        // the default release is 0.1 s
    EXPECT_TRUE (isSilent (render (audio, 0.2)));
}

TEST_F (ContentFixture, ATextBoxBeingEditedKeepsItsKeys)
{
    juce::TextEditor textBox;
    content.addAndMakeVisible (textBox);
    textBox.setBounds (10, 10, 100, 24);

    ASSERT_TRUE (showWithFocus (content));
    auto* window = content.getPeer();
    ASSERT_NE (window, nullptr);

    textBox.grabKeyboardFocus();
    ASSERT_TRUE (textBox.hasKeyboardFocus (false));
    window->handleKeyPress (juce::KeyPress ('h', {}, 'h'));
    EXPECT_EQ (textBox.getText(), "h");
    EXPECT_TRUE (isSilent (render (audio, 0.3)));

    // Back on the content, the same key plays.
    content.grabKeyboardFocus();
    window->handleKeyPress (juce::KeyPress ('h', {}, 'h'));
    EXPECT_EQ (textBox.getText(), "h");
    EXPECT_FALSE (isSilent (render (audio, 0.3)));

    content.removeFromDesktop();
}

TEST_F (ContentFixture, EscapeAndAllNotesOffStopNotesThatNeverGotTheirRelease)
{
    // Stamped as a MIDI device stamps what it receives: a note that waited too long for
    // a block would not be played.
    const auto nowOnTheDeviceClock = [] { return juce::Time::getMillisecondCounterHiRes() * 0.001; };
    ASSERT_TRUE (showWithFocus (content));
    auto* window = content.getPeer();
    ASSERT_NE (window, nullptr);

    const std::function<void()> panics[] {
        [&] { window->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)); },
        [&] { content.menuItemSelected (MainContentComponent::allNotesOffItemId, 0); },
    };

    for (const auto& panic : panics)
    {
        // A MIDI sender that stops mid-note, on two channels, and a computer key held.
        audio.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100).withTimeStamp (nowOnTheDeviceClock()));
        audio.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (7, 64, (juce::uint8) 100).withTimeStamp (nowOnTheDeviceClock()));
        content.keyPressed (juce::KeyPress ('h'));
        ASSERT_FALSE (isSilent (render (audio, 0.3)));

        panic();
        render (audio, 0.3);                    // the default release is 0.1 s
        EXPECT_TRUE (isSilent (render (audio, 0.2)));

        // The held computer key was let go with the rest: pressed again, it plays.
        content.keyPressed (juce::KeyPress ('h'));
        EXPECT_FALSE (isSilent (render (audio, 0.2)));
        content.releaseComputerKeyboard();
        render (audio, 0.3);
    }

    // Escape in a text box being edited stays with the text box.
    juce::TextEditor textBox;
    content.addAndMakeVisible (textBox);
    textBox.setBounds (10, 10, 100, 24);
    textBox.grabKeyboardFocus();
    ASSERT_TRUE (textBox.hasKeyboardFocus (false));

    audio.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100).withTimeStamp (nowOnTheDeviceClock()));
    render (audio, 0.1);
    window->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    render (audio, 0.3);
    EXPECT_FALSE (isSilent (render (audio, 0.2)));

    content.removeFromDesktop();
}

TEST_F (ContentFixture, AVelocityChangeShowsForAMoment)
{
    VelocityNotice* notice = nullptr;
    for (auto* child : content.getChildren())
        if (auto* n = dynamic_cast<VelocityNotice*> (child))
            notice = n;

    ASSERT_NE (notice, nullptr);
    EXPECT_FALSE (notice->isVisible());

    ASSERT_TRUE (content.keyPressed (juce::KeyPress ('v')));
    EXPECT_TRUE (notice->isVisible());
    EXPECT_EQ (notice->getText(), "Velocity 109");
    EXPECT_TRUE (content.getLocalBounds().contains (notice->getBounds()));

    juce::MessageManager::getInstance()->runDispatchLoopUntil (VelocityNotice::shownMs + 300);
    EXPECT_FALSE (notice->isVisible());
}

TEST (MainWindow, MinimisingOrClosingReleasesHeldComputerKeys)
{
    Audio audio;
    DeviceHost devices { audio, DeviceHost::Devices::none };
    testrig::TemporaryFolder presetFolder;
    testrig::writeBytes (presetFolder.file ("zeroPreset.xml"), testrig::defaultPresetText());

    {
        KAV_RadudireriApplication::MainWindow window ("KAV_Radudireri", audio, devices, presetFolder.folder);
        auto* content = dynamic_cast<MainContentComponent*> (window.getContentComponent());
        ASSERT_NE (content, nullptr);

        ASSERT_TRUE (content->keyPressed (juce::KeyPress ('h')));
        EXPECT_FALSE (isSilent (render (audio, 0.3)));

        window.minimisationStateChanged (true);
        render (audio, 0.5);
        EXPECT_TRUE (isSilent (render (audio, 0.2))) << "minimised with a key down";

        ASSERT_TRUE (content->keyPressed (juce::KeyPress ('j')));
        EXPECT_FALSE (isSilent (render (audio, 0.3)));
    }   // the window closes with J down

    render (audio, 0.5);
    EXPECT_TRUE (isSilent (render (audio, 0.2))) << "closed with a key down";
}

//==============================================================================
namespace
{
    juce::Component* findById (juce::Component& root, const juce::String& id)
    {
        if (root.getComponentID() == id)
            return &root;

        for (auto* child : root.getChildren())
            if (auto* found = findById (*child, id))
                return found;

        return nullptr;
    }

    /** The box under a slider that shows its value and takes a typed one. */
    juce::Label* textBoxOf (juce::Slider& slider)
    {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;

        return nullptr;
    }

    /** Where the focus is left before the keys are typed, in a window that holds the X focus. */
    struct FocusCase
    {
        const char* name;
        const char* sliderId;   // whose text box is opened, typed into and closed; null for none
        const char* typed;
        int closingKey;
    };

    const FocusCase focusCases[] = {
        { "the window takes the focus itself", nullptr, "", 0 },
        { "a detune box closed with Return", "detuneAmount1", "0", juce::KeyPress::returnKey },
        { "the master box closed with Escape", "masterLevel", "1", juce::KeyPress::escapeKey },
        { "an attack box closed with Return", "aAttack", "0.1", juce::KeyPress::returnKey },
    };

    void runMessageLoop (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    void typeInto (juce::ComponentPeer& window, juce::String text)
    {
        for (auto character : text)
            window.handleKeyPress (juce::KeyPress ((int) character, {}, character));
    }
}

TEST (MainWindow, KeysPlayAtOnceWhereverTheFocusWasLeftWithNoTextBoxOpen)
{
    for (const auto& focusCase : focusCases)
    {
        SCOPED_TRACE (focusCase.name);
        Audio audio;
        DeviceHost devices { audio, DeviceHost::Devices::none };
        testrig::TemporaryFolder presetFolder;
        testrig::writeBytes (presetFolder.file ("zeroPreset.xml"), testrig::defaultPresetText());
        KAV_RadudireriApplication::MainWindow window ("KAV_Radudireri", audio, devices, presetFolder.folder);
        auto* content = window.getContentComponent();
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);

        for (int i = 0; i < 100 && ! content->hasKeyboardFocus (false); ++i)
        {
            content->grabKeyboardFocus();
            runMessageLoop (20);
        }
        ASSERT_TRUE (content->hasKeyboardFocus (false)) << "the window never got the X focus";

        if (focusCase.sliderId == nullptr)
        {
            // What the framework does when a window it has just replaced gets the X focus.
            window.grabKeyboardFocus();
        }
        else
        {
            auto* slider = dynamic_cast<juce::Slider*> (findById (*content, focusCase.sliderId));
            ASSERT_NE (slider, nullptr);
            auto* textBox = textBoxOf (*slider);
            ASSERT_NE (textBox, nullptr);
            textBox->showEditor();
            ASSERT_NE (textBox->getCurrentTextEditor(), nullptr);

            // The open box keeps its keys: H is text here, not a note.
            typeInto (*peer, juce::String (focusCase.typed) + "h");
            EXPECT_EQ (textBox->getCurrentTextEditor()->getText(), juce::String (focusCase.typed) + "h");
            EXPECT_TRUE (isSilent (render (audio, 0.2)));

            peer->handleKeyPress (juce::KeyPress (focusCase.closingKey));
        }

        runMessageLoop (50);
        EXPECT_TRUE (content->hasKeyboardFocus (false));

        peer->handleKeyPress (juce::KeyPress ('h', {}, 'h'));
        const auto held = render (audio, 0.5);
        const double rate = audio.deviceSampleRate->target.load();
        EXPECT_NEAR (SignalChecks::measureFrequency (held, rate, (int) (0.2 * rate), held.getNumSamples()), 440.0, 0.5);
    }
}
