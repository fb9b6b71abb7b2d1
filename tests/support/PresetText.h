// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

// Preset files written out by hand, so the tests do not take the code under test for
// the truth. A parameter that presets store needs its name here as well.
namespace testrig
{
    /** The file holds exactly these bytes afterwards; empty text leaves an empty file
        (File::replaceWithData would delete it instead). */
    inline void writeBytes (const juce::File& file, const juce::String& text)
    {
        file.deleteFile();
        file.create();
        file.appendData (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    /** Lines joined with CRLF, the last one ended too, as a preset file is laid out. */
    inline juce::String crlfLines (std::initializer_list<const char*> lines)
    {
        juce::String text;

        for (auto* line : lines)
            text << line << "\r\n";

        return text;
    }

    /** The default preset, written out by hand from the file rules: 20 significant
        digits for floats, attributes wrapped once a line's attributes pass 60 characters
        and lined up under the first one. */
    inline juce::String defaultPresetText()
    {
        return crlfLines ({
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
            "",
            "<KAV_PRESET>",
            "  <FLOATS masterLevel=\"1\" oscLevel1=\"0.16666667163372039795\" oscLevel2=\"0.16666667163372039795\"",
            "          oscLevel3=\"0.16666667163372039795\" aAttack=\"0.10000000149011611938\"",
            "          aDecay=\"0.10000000149011611938\" aSustain=\"1\" aRelease=\"0.10000000149011611938\"",
            "          fAttack=\"0.30000001192092895508\" fDecay=\"0.30000001192092895508\"",
            "          fSustain=\"1\" fRelease=\"0.10000000149011611938\" filterQ=\"0.69999998807907104492\"",
            "          filterDepth=\"0\" arpeggiatorGate=\"0.5\"/>",
            "  <INTS octaveShift1=\"0\" octaveShift2=\"0\" octaveShift3=\"0\" detuneAmount1=\"0\"",
            "        detuneAmount2=\"0\" detuneAmount3=\"0\" oscWaveshape1=\"0\" oscWaveshape2=\"0\"",
            "        oscWaveshape3=\"0\" filterType=\"0\" arpeggiatorPattern=\"1\" filterCutoff=\"20000\"",
            "        arpeggiatorBPM=\"120\" arpeggiatorResolution=\"8\" arpeggiatorSwing=\"0\"",
            "        arpeggiatorVelocity=\"127\"/>",
            "  <BOOLS oscEnabled1=\"1\" oscEnabled2=\"1\" oscEnabled3=\"1\" beatActive1=\"1\"",
            "         beatActive2=\"1\" beatActive3=\"1\" beatActive4=\"1\" beatActive5=\"1\"",
            "         beatActive6=\"1\" beatActive7=\"1\" beatActive8=\"1\" arpeggiatorState=\"0\"",
            "         arpeggiatorLatchState=\"0\" arpeggiatorVelocityState=\"1\"/>",
            "</KAV_PRESET>" });
    }

    /** The default preset with values edited by hand: each named value's text replaced,
        or, where the new text is null, the value left out of the file. */
    inline juce::String defaultPresetTextWith (const std::vector<std::pair<const char*, const char*>>& edits)
    {
        auto text = defaultPresetText();

        for (const auto& [name, newText] : edits)
        {
            const auto attribute = juce::String (" ") + name + "=\"";
            const int start = text.indexOf (attribute);

            if (start < 0)
                throw std::invalid_argument (("the default preset has no " + juce::String (name)).toStdString());

            const int end = text.indexOfChar (start + attribute.length(), '"') + 1;
            text = text.replaceSection (start, end - start, newText == nullptr ? juce::String() : attribute + newText + "\"");
        }

        return text;
    }

    /** A preset that changes nearly everything the audio thread reads, waveshapes and
        the arpeggiator in latch mode included. */
    inline juce::String busyPresetText()
    {
        return R"(<KAV_PRESET>
  <FLOATS masterLevel="0.8" oscLevel1="0.3" oscLevel2="0.2" oscLevel3="0.1" aAttack="0.01"
          aDecay="0.2" aSustain="0.6" aRelease="0.3" fAttack="0.05" fDecay="0.4" fSustain="0.2"
          fRelease="0.5" filterQ="4" filterDepth="-0.7" arpeggiatorGate="0.3"/>
  <INTS octaveShift1="-1" octaveShift2="1" octaveShift3="0" detuneAmount1="-7" detuneAmount2="12"
        detuneAmount3="0" oscWaveshape1="2" oscWaveshape2="1" oscWaveshape3="3" filterType="2"
        arpeggiatorPattern="3" filterCutoff="1200" arpeggiatorBPM="180" arpeggiatorResolution="16"
        arpeggiatorSwing="40" arpeggiatorVelocity="90"/>
  <BOOLS oscEnabled1="1" oscEnabled2="1" oscEnabled3="1" beatActive1="1" beatActive2="0"
         beatActive3="1" beatActive4="1" beatActive5="0" beatActive6="1" beatActive7="1"
         beatActive8="1" arpeggiatorState="1" arpeggiatorLatchState="1" arpeggiatorVelocityState="1"/>
</KAV_PRESET>)";
    }
}
