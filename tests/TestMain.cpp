// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    /** Timers, components and asynchronous updates need the framework's message
        manager; the test thread plays the message thread. */
    class JuceEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
            lookAndFeel = std::make_unique<juce::LookAndFeel_V3>();
            juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
        }

        void TearDown() override
        {
            // A message box a test left open goes while the framework is still there.
            if (auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating())
            {
                modal->cancelAllModalComponents();
                juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            }

            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            lookAndFeel.reset();
            initialiser.reset();
        }

    private:
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
        std::unique_ptr<juce::LookAndFeel_V3> lookAndFeel; // gone before the leak check at exit
    };
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
