#include "EngineWorkload.h"

#include "engine/ParameterTable.h"

namespace
{
    constexpr int sawShape = 2, squareShape = 1, sineShape = 0;

    // Eight notes fill every voice of each strip without stealing.
    constexpr int chordNotes[] = { 48, 52, 55, 59, 60, 64, 67, 71 };
    constexpr int arpeggioNotes[] = { 60, 64, 67, 72 };

    void send (Audio& engine, const ParameterChange& change)
    {
        engine.parameterQueue.push (change);
    }

    void chooseWaveshape (Audio& engine, int oscillator, int waveshape)
    {
        engine.setWaveshape (oscillator, waveshape);
        send (engine, ParameterChange::forInt (ParameterIds::oscWaveshape1 + oscillator, waveshape));
    }
}

void EngineWorkload::prepare (OfflineRenderer& renderer, Kind kind)
{
    auto& engine = renderer.getEngine();
    chooseWaveshape (engine, 0, sawShape);
    chooseWaveshape (engine, 1, squareShape);
    chooseWaveshape (engine, 2, sineShape);

    send (engine, ParameterChange::forFloat (ParameterIds::filterDepth, kind == Kind::sweptFilterChord ? 0.5f : 0.0f));

    if (kind == Kind::arpeggiatedChord)
    {
        engine.arpeggiator.reset();
        send (engine, ParameterChange::forBool (ParameterIds::arpeggiatorState, true));
    }
}

juce::MidiBuffer EngineWorkload::openingNotes (Kind kind)
{
    juce::MidiBuffer notes;
    const auto addNote = [&notes] (int note) { notes.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0); };

    if (kind == Kind::arpeggiatedChord)
        for (int note : arpeggioNotes)
            addNote (note);
    else
        for (int note : chordNotes)
            addNote (note);

    return notes;
}

const char* EngineWorkload::getName (Kind kind)
{
    switch (kind)
    {
        case Kind::sweptFilterChord:  return "24 voices, filter envelope depth 0.5";
        case Kind::fixedFilterChord:  return "24 voices, filter envelope depth 0";
        case Kind::arpeggiatedChord:  return "arpeggiator, four-note chord";
    }

    return "";
}
