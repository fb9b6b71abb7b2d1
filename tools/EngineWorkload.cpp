// SPDX-License-Identifier: GPL-3.0-or-later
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
        return kind != EngineWorkload::Kind::fixedFilterChord && kind != EngineWorkload::Kind::arpeggiatedChord;
    }

    // The workloads the generators' sines are measured with play only the band-limited
    // saw and square, which take two sines a sample each, from the moving sweep's 1 kHz.
    // The settled one keeps the default filter envelope: 0.3 s up to its sustain of 1,
    // which then holds the cutoff at 10.5 kHz, well inside the warm-up second.
    bool playsBandLimitedOnly (EngineWorkload::Kind kind)
    {
        return kind == EngineWorkload::Kind::bandLimitedMovingChord || kind == EngineWorkload::Kind::bandLimitedSettledChord;
    }

    bool neverSettles (EngineWorkload::Kind kind)
    {
        return kind == EngineWorkload::Kind::movingFilterChord || kind == EngineWorkload::Kind::bandLimitedMovingChord;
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
    chooseWaveshape (engine, 2, playsBandLimitedOnly (kind) ? sawShape : sineShape);

    send (engine, ParameterChange::forFloat (ParameterIds::filterDepth, sweepsFilter (kind) ? 0.5f : 0.0f));

    if (neverSettles (kind) || playsBandLimitedOnly (kind))
        send (engine, ParameterChange::forInt (ParameterIds::filterCutoff, sweepBaseCutoff));

    if (neverSettles (kind))
    {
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

    if (neverSettles (kind) && blockIndex % restrikeEveryBlocks == 0)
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
        case Kind::bandLimitedMovingChord:  return "24 saw and square voices, filter envelope depth 0.5, never settling";
        case Kind::bandLimitedSettledChord: return "24 saw and square voices, filter envelope depth 0.5, settled";
    }

    return "";
}
