// SPDX-License-Identifier: GPL-3.0-or-later
#include "RenderOptions.h"

namespace
{
    // Takes an optional leading minus sign and then one to nine digits, so a lone "-" or an empty
    // text fails. Nine digits stay below the largest int, so getIntValue gives back the number as
    // written and the range check in readInteger sees the true value.
    bool isWholeNumber (const juce::String& text)
    {
        const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;
        return digits.isNotEmpty() && digits.length() <= 9 && digits.containsOnly ("0123456789");
    }

    // Accepts digits with at most one point and no sign, so a negative number is refused here
    // rather than by a range check. "5." and ".5" pass, while "." fails, and so does "1.2.3"
    // because its first and last points differ.
    bool isDecimalNumber (const juce::String& text)
    {
        return text.isNotEmpty() && text.length() <= 20 && text.containsOnly ("0123456789.")
                && text.indexOfChar ('.') == text.lastIndexOfChar ('.') && text != ".";
    }

    juce::Result readInteger (const juce::String& option, const juce::String& text,
                              int lowest, int highest, const char* what, int& result)
    {
        // The target is written only after every check passes, so a rejected value leaves the
        // default in place: "--rate 4000" fails with "must be a whole number from 8000 to 384000".
        if (! isWholeNumber (text) || text.getIntValue() < lowest || text.getIntValue() > highest)
            return juce::Result::fail (option + " " + text.quoted() + ": " + what + " must be a whole number from "
                                       + juce::String (lowest) + " to " + juce::String (highest));

        result = text.getIntValue();
        return juce::Result::ok();
    }

    juce::File fileFromArgument (const juce::String& path)
    {
        // A relative path is taken from the current working directory at the time of parsing.
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }
}

// Reads the arguments as name and value pairs, and the first failing option ends the parse. A
// repeated option keeps its last value, since readOption overwrites the field.
juce::Result RenderOptions::parse (const juce::StringArray& arguments, RenderOptions& options)
{
    bool hasMidi = false, hasOutput = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& name = arguments[i];

        // Help and version return at once, before the required options are checked and without
        // reading what follows, so "--midi a.mid --help" succeeds.
        if (name == "--help" || name == "-h")
        {
            options.helpRequested = true;
            return juce::Result::ok();
        }

        if (name == "--version")
        {
            options.versionRequested = true;
            return juce::Result::ok();
        }

        if (! name.startsWith ("--"))
            return juce::Result::fail ("unexpected argument " + name.quoted() + " (options start with --)");

        if (i + 1 >= arguments.size())
            return juce::Result::fail (name + " needs a value");

        // The pre-increment consumes the value, so the loop's own increment moves on to the next
        // name; a value that starts with "--" is still taken as a value.
        const auto& value = arguments[++i];
        const auto result = options.readOption (name, value);

        if (result.failed())
            return result;

        // These flags are set only after readOption has succeeded. The check for both comes after
        // the loop, so the two options may appear in any order.
        hasMidi = hasMidi || name == "--midi";
        hasOutput = hasOutput || name == "--out";
    }

    if (! hasMidi)
        return juce::Result::fail ("missing --midi <file.mid>");

    if (! hasOutput)
        return juce::Result::fail ("missing --out <file.wav>");

    return juce::Result::ok();
}

juce::Result RenderOptions::readOption (const juce::String& name, const juce::String& value)
{
    if (name == "--midi" || name == "--out" || name == "--preset" || name == "--programs")
    {
        if (value.isEmpty())
            return juce::Result::fail (name + (name == "--programs" ? " needs a folder name" : " needs a file name"));

        // The chained conditional yields a reference to one of the four members, so the assignment
        // below writes into that member.
        auto& file = name == "--midi" ? midiFile : name == "--out" ? outputFile : name == "--preset" ? presetFile : programFolder;
        file = fileFromArgument (value);
        return juce::Result::ok();
    }

    if (name == "--rate")
        return readInteger (name, value, minSampleRate, maxSampleRate, "the sample rate in Hz", sampleRate);

    if (name == "--block")
        return readInteger (name, value, minBlockSize, maxBlockSize, "the block size in samples", blockSize);

    if (name == "--tail")
    {
        // No sign is accepted, so the lower bound of 0 needs no check. The message prints the
        // upper bound with no decimal places.
        if (! isDecimalNumber (value) || value.getDoubleValue() > maxTailSeconds)
            return juce::Result::fail (name + " " + value.quoted() + ": the tail must be a number of seconds from 0 to "
                                       + juce::String (maxTailSeconds, 0));

        tailSeconds = value.getDoubleValue();
        return juce::Result::ok();
    }

    if (name == "--max-length")
    {
        // Zero is refused, whether written as "0" or "0.0", and no upper bound is set here.
        if (! isDecimalNumber (value) || value.getDoubleValue() <= 0.0)
            return juce::Result::fail (name + " " + value.quoted() + ": the longest render must be a number of seconds above 0");

        maxLengthSeconds = value.getDoubleValue();
        return juce::Result::ok();
    }

    return juce::Result::fail ("unknown option " + name.quoted());
}

// The ranges and defaults printed here are literal text, not read from the constants in
// RenderOptions.h, so they must be changed along with them.
juce::String RenderOptions::usage()
{
    return "usage: kav_render --midi in.mid --out out.wav [--preset file.xml] [--programs folder] [--rate 44100] [--block 512]\n"
           "                  [--tail 2] [--max-length 7200]\n"
           "  --midi    Standard MIDI File to play (all tracks, tempo map honoured)\n"
           "  --out     WAV file to write: stereo, 32-bit float\n"
           "  --preset  preset file to apply before the first note (default: the engine's defaults)\n"
           "  --programs  preset folder: a program change 0..15 applies its preset1.xml..preset16.xml\n"
           "            from the next block (default: program changes are ignored)\n"
           "  --rate    sample rate in Hz, 8000..384000 (default 44100)\n"
           "  --block   audio block size in samples, 16..8192 (default 512)\n"
           "  --tail    seconds rendered after the last MIDI event, 0..3600 (default 2)\n"
           "  --max-length  longest render in seconds, tail included; a longer one is refused (default 7200)\n"
           "  --version print the version and exit\n"
           "  -h, --help  print this help and exit\n";
}

juce::String RenderOptions::version()
{
    return juce::String ("kav_render (KAV_Radudireri) ") + JUCE_APPLICATION_VERSION_STRING + "\n";
}
