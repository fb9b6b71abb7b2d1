// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"
#include "KAV_RadudireriApplication.h"
#include "presets/ProgramFolders.h"

#include <iostream>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wmissing-prototypes")
JUCE_CREATE_APPLICATION_DEFINE (KAV_RadudireriApplication)
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

int main (int argc, char* argv[])
{
    // Answered before the framework starts: the application object opens the audio
    // devices as it is built, and the window needs a display.
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    if (const auto answer = CommandLine::answerWithoutStarting (arguments, ProgramFolders::ofRunningProgram().presets))
    {
        std::cout << answer->text << std::flush;
        return answer->exitStatus;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
