// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The options the program answers without starting: --help (or -h) prints what its
    command line takes, --version its name and version, and both end it with status 0
    before any device or window is opened. The other options are the running program's
    (--scale: WindowScale). */
class CommandLine
{
public:
    struct Answer
    {
        juce::String text;   ///< for the standard output, ending in a line break
        int exitStatus = 0;
    };

    /** The answer to the first --help, -h or --version among the arguments (without the
        program's name); nothing when the program is to start. `presetFolder` is named in
        the help. */
    static std::optional<Answer> answerWithoutStarting (const juce::StringArray& arguments,
                                                        const juce::File& presetFolder);

    static juce::String usage (const juce::File& presetFolder);
    static juce::String version();
};
