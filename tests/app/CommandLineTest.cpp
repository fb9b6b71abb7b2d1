// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <gtest/gtest.h>

TEST (CommandLine, HelpAndVersionAreAnsweredWithoutStartingAndTheFirstOneWins)
{
    // Only passed through: the help text is expected to quote this path verbatim.
    const juce::File presets ("/home/someone/.local/share/KAV_Radudireri/presets");

    enum class Expected { start, help, version };
    struct Case { juce::StringArray arguments; Expected expected; };
    // Whole arguments are matched, so "--helpful" starts the program. Between help and version the
    // earlier argument wins: "--version --help" prints the version, and "-h --version" prints the
    // help.
    const Case cases[] = {
        { {}, Expected::start },
        { { "--scale", "1.5" }, Expected::start },
        { { "--other" }, Expected::start },              // as before: left to the running program
        { { "--helpful" }, Expected::start },
        { { "--help" }, Expected::help },
        { { "-h" }, Expected::help },
        { { "--scale", "2", "--help" }, Expected::help },
        { { "--version" }, Expected::version },
        { { "--version", "--help" }, Expected::version },
        { { "-h", "--version" }, Expected::help },
    };

    for (const auto& c : cases)
    {
        // Each case is traced by its arguments joined with spaces, so a failure names the command
        // line.
        SCOPED_TRACE (c.arguments.joinIntoString (" ").toStdString());
        const auto answer = CommandLine::answerWithoutStarting (c.arguments, presets);

        if (c.expected == Expected::start)
        {
            // No answer means the program goes on to start.
            EXPECT_FALSE (answer.has_value());
            continue;
        }

        ASSERT_TRUE (answer.has_value());
        EXPECT_EQ (answer->exitStatus, 0);
        EXPECT_TRUE (answer->text.endsWith ("\n"));

        if (c.expected == Expected::version)
        {
            // Adjacent literals join at compile time: the name, one space, the build's version
            // string and a newline.
            EXPECT_EQ (answer->text, "KAV_Radudireri " JUCE_APPLICATION_VERSION_STRING "\n");
        }
        else
        {
            EXPECT_TRUE (answer->text.startsWith ("usage: KAV_Radudireri"));
            EXPECT_TRUE (answer->text.contains ("--scale N")) << "every option is named";
            EXPECT_TRUE (answer->text.contains ("--version"));
            EXPECT_TRUE (answer->text.contains (presets.getFullPathName())) << "the preset folder in use is named";
        }
    }
}
