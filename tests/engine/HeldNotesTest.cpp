// SPDX-License-Identifier: GPL-3.0-or-later
// What keeps a note sounding and what stops it: the sustain pedal, the panel's panic,
// the MIDI all-notes-off messages, a preset selection and the arpeggiator's switch.
// Each case is a timeline of events at sample positions, played through the real engine
// on the headless host, with the notes heard after each event.

#include "support/SynthTestRig.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
    using Notes = std::set<int>;

    struct Action
    {
        enum Kind { midi, panic, presetSelection, arpeggiatorOn, latchOn } kind;
        juce::MidiMessage message {};
    };

    Action on (int channel, int note)   { return { Action::midi, juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100) }; }
    Action off (int channel, int note)  { return { Action::midi, juce::MidiMessage::noteOff (channel, note) }; }
    Action pedalDown (int channel)      { return { Action::midi, juce::MidiMessage::controllerEvent (channel, 64, 127) }; }
    Action pedalUp (int channel)        { return { Action::midi, juce::MidiMessage::controllerEvent (channel, 64, 0) }; }
    Action controller (int channel, int number) { return { Action::midi, juce::MidiMessage::controllerEvent (channel, number, 0) }; }
    const Action panic { Action::panic };
    const Action presetSelection { Action::presetSelection };
    const Action arpeggiatorOn { Action::arpeggiatorOn };
    const Action latchOn { Action::latchOn };

    /** Events at one sample position, and the notes heard from shortly after them
        until the next step. */
    struct Step
    {
        int at;
        std::vector<Action> actions;
        Notes heardAfter;
    };

    struct Timeline
    {
        std::string name;
        bool arpeggiator;
        std::vector<Step> steps;
    };

    // At its defaults the arpeggiator plays a step every 11025 samples and holds each
    // for half of that; a released key's last step may only just have begun. So the
    // notes are listened to from a step's length after the events, for longer than a
    // step; the shortest release is long over by then.
    constexpr int stepGap = 32768;
    constexpr int settleSamples = 12288;
    constexpr int chunk = 256;

    Notes playingNotes (testrig::SynthRig& rig)
    {
        Notes notes;
        auto& synth = rig.audio.synthesisers[0];

        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (synth.getVoice (i)->isVoiceActive())
                notes.insert (synth.getVoice (i)->getCurrentlyPlayingNote());

        return notes;
    }

    void apply (testrig::SynthRig& rig, const Action& action)
    {
        auto& audio = rig.audio;

        switch (action.kind)
        {
            case Action::midi:            rig.send (rig.getPosition(), action.message); break;
            case Action::panic:           audio.requestAllNotesOff(); break;
            case Action::presetSelection: audio.parameterQueue.push (ParameterChange::forBool (ParameterIds::resetRequest, true)); break;
            case Action::arpeggiatorOn:   audio.arpeggiatorState->set (true); break;
            case Action::latchOn:         audio.arpeggiatorLatchState->set (true); break;
        }
    }

    /** Plays the timeline; the result names every step whose notes differ. */
    std::string play (const Timeline& timeline)
    {
        testrig::SynthRig rig;
        rig.soloOscillator (0);
        testrig::SynthRig::settle (*rig.audio.aRelease, 0.01f);
        rig.audio.arpeggiatorState->set (timeline.arpeggiator);

        std::string differences;

        for (std::size_t i = 0; i < timeline.steps.size(); ++i)
        {
            const auto& step = timeline.steps[i];
            const int next = i + 1 < timeline.steps.size() ? timeline.steps[i + 1].at : step.at + stepGap;

            rig.render (step.at - rig.getPosition(), chunk);

            for (const auto& action : step.actions)
                apply (rig, action);

            rig.render (settleSamples, chunk);

            Notes heard;
            while (rig.getPosition() < next)
            {
                rig.render (std::min (chunk, next - rig.getPosition()), chunk);
                const auto now = playingNotes (rig);
                heard.insert (now.begin(), now.end());
            }

            if (heard != step.heardAfter)
            {
                differences += "\n  after the events at " + std::to_string (step.at) + ": heard {";
                for (int note : heard)
                    differences += " " + std::to_string (note);
                differences += " }";
            }
        }

        return differences;
    }

    constexpr int t (int step) { return step * stepGap; }
}

TEST (HeldNotes, SustainPedalPanicAndPresetSelectionFollowTheirTimelines)
{
    const std::vector<Timeline> timelines {
        { "the pedal holds released keys until it goes up", false, {
            { t (0), { pedalDown (1), on (1, 60), on (1, 64) }, { 60, 64 } },
            { t (1), { off (1, 60), off (1, 64) }, { 60, 64 } },
            { t (2), { on (1, 67) }, { 60, 64, 67 } },
            { t (3), { pedalUp (1) }, { 67 } },
            { t (4), { off (1, 67) }, {} } } },

        { "a key held through the pedal's release plays on until its own release", false, {
            { t (0), { on (1, 60) }, { 60 } },
            { t (1), { pedalDown (1) }, { 60 } },
            { t (2), { pedalUp (1) }, { 60 } },
            { t (3), { off (1, 60) }, {} } } },

        { "a key struck again under the pedal sounds on after its release, until pedal up", false, {
            { t (0), { pedalDown (1), on (1, 60) }, { 60 } },
            { t (1), { off (1, 60) }, { 60 } },
            { t (2), { on (1, 60) }, { 60 } },
            { t (3), { off (1, 60) }, { 60 } },
            { t (4), { pedalUp (1) }, {} } } },

        { "a pedal holds only the notes of its own channel", false, {
            { t (0), { pedalDown (2), on (1, 60), on (2, 62) }, { 60, 62 } },
            { t (1), { off (1, 60), off (2, 62) }, { 62 } },
            { t (2), { pedalUp (1) }, { 62 } },
            { t (3), { pedalUp (2) }, {} } } },

        { "a preset selection stops channel 1's notes and forgets its pedal", false, {
            { t (0), { pedalDown (1), on (1, 60) }, { 60 } },
            { t (1), { off (1, 60) }, { 60 } },
            { t (2), { presetSelection }, {} },
            { t (3), { on (1, 62) }, { 62 } },
            { t (4), { off (1, 62) }, {} },
            { t (5), { pedalDown (1), on (1, 64), off (1, 64) }, { 64 } },
            { t (6), { pedalUp (1) }, {} } } },

        // The arpeggiator takes every key and every controller: the pedal neither holds
        // its pattern nor its notes; the latch switch is what keeps a pattern going.
        { "with the arpeggiator on the pedal holds nothing", true, {
            { t (0), { pedalDown (1), on (1, 60) }, { 60 } },
            { t (1), { off (1, 60) }, {} },
            { t (2), { pedalUp (1), on (1, 62) }, { 62 } },
            { t (3), { off (1, 62) }, {} } } },

        { "a pedal still down when the arpeggiator takes over does not hold its notes", false, {
            { t (0), { pedalDown (1), on (1, 60), off (1, 60) }, { 60 } },
            { t (1), { arpeggiatorOn }, {} },
            { t (2), { pedalUp (1), on (1, 62) }, { 62 } },
            { t (3), { off (1, 62) }, {} } } },

        { "the panic stops a note whose release never came, on any channel", false, {
            { t (0), { on (1, 60), on (5, 62), on (16, 64) }, { 60, 62, 64 } },
            { t (1), { panic }, {} },
            { t (2), { on (1, 67) }, { 67 } },
            { t (3), { off (1, 60), off (5, 62), off (16, 64) }, { 67 } },
            { t (4), { off (1, 67) }, {} } } },

        { "the panic forgets a pedal that is down", false, {
            { t (0), { pedalDown (1), pedalDown (3), on (1, 60), off (1, 60), on (3, 62), off (3, 62) }, { 60, 62 } },
            { t (1), { panic }, {} },
            { t (2), { on (1, 64), off (1, 64), on (3, 65), off (3, 65) }, {} },
            { t (3), { pedalDown (1), on (1, 67), off (1, 67) }, { 67 } },
            { t (4), { pedalUp (1) }, {} } } },

        { "the panic clears the arpeggiator's held keys", true, {
            { t (0), { on (1, 60) }, { 60 } },
            { t (1), { panic }, {} },
            { t (2), { off (1, 60) }, {} },
            { t (3), { on (1, 62) }, { 62 } },
            { t (4), { off (1, 62) }, {} } } },

        { "the panic clears the arpeggiator's latched keys", true, {
            { t (0), { latchOn, on (1, 60), off (1, 60) }, { 60 } },
            { t (1), {}, { 60 } },
            { t (2), { panic }, {} },
            { t (3), {}, {} } } },
    };

    for (const auto& timeline : timelines)
        EXPECT_EQ (play (timeline), "") << timeline.name;
}

TEST (HeldNotes, AllNotesOffAndAllSoundOffKeepTheirHandlingOnEveryChannel)
{
    for (int number : { 120, 123 })
    {
        for (int channel = 1; channel <= 16; ++channel)
        {
            const int otherChannel = channel % 16 + 1;
            const auto name = "controller " + std::to_string (number) + " on channel " + std::to_string (channel);

            // Without the arpeggiator the message stops its own channel's notes only.
            EXPECT_EQ (play ({ name, false, {
                { t (0), { on (channel, 60), on (otherChannel, 62) }, { 60, 62 } },
                { t (1), { controller (channel, number) }, { 62 } } } }), "") << name;

            // The arpeggiator hears it from any channel: its keys count as released.
            EXPECT_EQ (play ({ name + ", arpeggiator on", true, {
                { t (0), { on (channel, 60) }, { 60 } },
                { t (1), { controller (channel, number) }, {} },
                { t (2), { on (otherChannel, 62) }, { 62 } } } }), "") << name << ", arpeggiator on";
        }
    }
}
