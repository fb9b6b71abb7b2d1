// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/StepFlashRelay.h"

#include "SectionTestSupport.h"

#include <future>

using namespace sectiontest;

TEST (StepFlashRelay, MarksFromAnotherThreadReachTheMessageThreadOnceEachWithoutTheMarkerWaiting)
{
    std::vector<int> flashed;
    bool allOnMessageThread = true;
    StepFlashRelay relay ([&] (int step)
    {
        flashed.push_back (step);
        allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    });

    // The message thread is busy waiting here, so a marker that needed it could not finish.
    auto marker = std::async (std::launch::async, [&relay]
    {
        for (int step : { 5, 2, 5, 32, -1 })
            relay.mark (step);
    });
    ASSERT_EQ (marker.wait_for (std::chrono::seconds (5)), std::future_status::ready);
    EXPECT_TRUE (flashed.empty());

    pumpMessages (100);
    EXPECT_EQ (flashed, (std::vector<int> { 2, 5 })); // a step marked twice flashes once
    EXPECT_TRUE (allOnMessageThread);

    pumpMessages (50);
    EXPECT_EQ (flashed.size(), 2u);
}
