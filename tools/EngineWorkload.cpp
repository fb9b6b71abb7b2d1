#include "EngineWorkload.h"

#include "engine/ParameterTable.h"

namespace
{
    constexpr int sawShape = 2, squareShape = 1, sineShape = 0;

    // Eight notes fill every voice of each strip without stealing.
    constexpr int chordNotes[] = { 48, 52, 55, 59, 60, 64, 67, 71 };
    constexpr int arpeggioNotes[] = { 60, 64, 67, 72 };

    // The moving sweep: from 1 kHz (the default cutoff, 20 kHz, leaves a positive depth
    // nowhere to go) up over five seconds and down over five towards a sustain of 0. The
    // chord is struck again every 3.5 s, which sends the envelope back up from wherever
    // it is, so it never reaches the sustain and never rests.
    constexpr int sweepBaseCutoff = 1000;
    constexpr float slowestEnvelopeTime = 5.0f;
    constexpr juce::int64 restrikeEveryBlocks = 300;

    void send (Audio& engine, const ParameterChange& change)
    {
        engine.parameterQueue.push (change);
    }

    void chooseWaveshape (Audio& engine, int oscillator, int waveshape)
    {
        engine.setWaveshape (oscillator, waveshape);
        send (engine, ParameterChange::forInt (ParameterIds::oscWaveshape1 + oscillator, waveshape));
    }

    bool sweepsFilter (EngineWorkload::Kind kind)
    {
        return kind == EngineWorkload::Kind::sweptFilterChord || kind == EngineWorkload::Kind::movingFilterChord;
    }
}

EngineWorkload::EngineWorkload (Kind k) : kind (k)
{
    const auto addNote = [this] (int note) { notes.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0); };

    if (kind == Kind::arpeggiatedChord)
        for (int note : arpeggioNotes)
            addNote (note);
    else
        for (int note : chordNotes)
            addNote (note);
}

void EngineWorkload::prepare (OfflineRenderer& renderer) const
{
    auto& engine = renderer.getEngine();
    chooseWaveshape (engine, 0, sawShape);
    chooseWaveshape (engine, 1, squareShape);
    chooseWaveshape (engine, 2, sineShape);

    send (engine, ParameterChange::forFloat (ParameterIds::filterDepth, sweepsFilter (kind) ? 0.5f : 0.0f));

    if (kind == Kind::movingFilterChord)
    {
        send (engine, ParameterChange::forInt (ParameterIds::filterCutoff, sweepBaseCutoff));
        send (engine, ParameterChange::forFloat (ParameterIds::fAttack, slowestEnvelopeTime));
        send (engine, ParameterChange::forFloat (ParameterIds::fDecay, slowestEnvelopeTime));
        send (engine, ParameterChange::forFloat (ParameterIds::fSustain, 0.0f));
    }

    if (kind == Kind::arpeggiatedChord)
    {
        engine.arpeggiator.reset();
        send (engine, ParameterChange::forBool (ParameterIds::arpeggiatorState, true));
    }
}

const juce::MidiBuffer& EngineWorkload::midiForBlock (juce::int64 blockIndex) const
{
    if (blockIndex == 0)
        return notes;

    if (kind == Kind::movingFilterChord && blockIndex % restrikeEveryBlocks == 0)
        return notes;

    return nothing;
}

const char* EngineWorkload::getName() const
{
    switch (kind)
    {
        case Kind::sweptFilterChord:  return "24 voices, filter envelope depth 0.5";
        case Kind::fixedFilterChord:  return "24 voices, filter envelope depth 0";
        case Kind::arpeggiatedChord:  return "arpeggiator, four-note chord";
        case Kind::movingFilterChord: return "24 voices, filter envelope depth 0.5, never settling";
    }

    return "";
}
