// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/ImagesFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace uitest
{
    /** Lets the message loop run: clicks, timers and asynchronous calls happen here. */
    inline void pump (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** Runs the message loop until the condition holds or the time is up; returns it. */
    inline bool pumpUntil (std::function<bool()> condition, int timeoutMilliseconds = 3000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            pump (5);
        }

        return true;
    }

    /** A click as the mouse gives it: the button handles it on the message loop. */
    inline void click (juce::Button& button)
    {
        button.triggerClick();
        pump (10);
    }

    /** The shipped pictures in the images folder the running test binary looks in,
        removed again when the folder was not there before. */
    struct ScopedShippedImages
    {
        ScopedShippedImages()
        {
            if (! folder.isDirectory())
            {
                createdHere = true;
                juce::File (juce::String (KAV_SOURCE_DIR) + "/resources/images").copyDirectoryTo (folder);
            }
        }

        ~ScopedShippedImages()
        {
            if (createdHere)
                folder.deleteRecursively();
        }

        const juce::File folder = ImagesFolder::get();
        bool createdHere = false;
    };

    /** The children of a component that are of type T, in z-order from back to front. */
    template <typename T>
    juce::Array<T*> childrenOfType (juce::Component& parent)
    {
        juce::Array<T*> found;

        for (auto* child : parent.getChildren())
            if (auto* typed = dynamic_cast<T*> (child))
                found.add (typed);

        return found;
    }
}
