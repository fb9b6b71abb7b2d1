// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

std::optional<CommandLine::Answer> CommandLine::answerWithoutStarting (const juce::StringArray& arguments,
                                                                      const juce::File& presetFolder)
{
    // Arguments are scanned in order and the first match wins: "--version --help" prints the
    // version. Only exact strings match, and an empty list gives nullopt.
    for (const auto& argument : arguments)
    {
        if (argument == "--help" || argument == "-h")
            return Answer { usage (presetFolder), 0 };

        if (argument == "--version")
            return Answer { version(), 0 };
    }

    return std::nullopt;
}

juce::String CommandLine::usage (const juce::File& presetFolder)
{
    // The preset folder's full path ends the text, followed by the line break that Answer's text
    // requires.
    return "usage: KAV_Radudireri [--scale N]\n"
           "A polyphonic synthesizer: plays MIDI from ALSA and JACK inputs and the computer\n"
           "keyboard on the default audio output.\n"
           "  --scale N    draw the window N times its size, 0.5 to 4, for this run\n"
           "               (default: the desktop's scale; smaller when it would not fit)\n"
           "  --version    print the version and exit\n"
           "  -h, --help   print this help and exit\n"
           "Presets are kept in " + presetFolder.getFullPathName() + "\n";
}

juce::String CommandLine::version()
{
    // The version comes from the build's version macro and also ends in a line break.
    return juce::String ("KAV_Radudireri ") + JUCE_APPLICATION_VERSION_STRING + "\n";
}
