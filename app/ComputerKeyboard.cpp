// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComputerKeyboard.h"

namespace
{
    constexpr int middleC = 60;   // C4
    constexpr int noNote = -1;

    // Each key and the semitones it plays above the row's C.
    constexpr int noteKeys[][2] = {
        { 'A', 0 }, { 'W', 1 }, { 'S', 2 }, { 'E', 3 }, { 'D', 4 }, { 'F', 5 }, { 'T', 6 },
        { 'G', 7 }, { 'Y', 8 }, { 'H', 9 }, { 'U', 10 }, { 'J', 11 }, { 'K', 12 }, { 'O', 13 },
        { 'L', 14 }, { 'P', 15 },
    };

    constexpr int octaveDownKey = 'Z';
    constexpr int octaveUpKey = 'X';
    constexpr int velocityDownKey = 'C';
    constexpr int velocityUpKey = 'V';
}

ComputerKeyboard::ComputerKeyboard (juce::MidiInputCallback& d)
    : destination (d)
{
}

int ComputerKeyboard::normalise (int keyCode)
{
    return keyCode >= 'a' && keyCode <= 'z' ? keyCode - 'a' + 'A' : keyCode;
}

int ComputerKeyboard::semitoneOffset (int keyCode)
{
    for (const auto& [key, offset] : noteKeys)
        if (key == keyCode)
            return offset;

    return noNote;
}

int ComputerKeyboard::noteForKey (int keyCode) const
{
    const int offset = semitoneOffset (normalise (keyCode));
    return offset == noNote ? noNote : middleC + 12 * octave + offset;
}

bool ComputerKeyboard::keyPressed (int keyCode)
{
    const int key = normalise (keyCode);
    const bool isOctaveKey = key == octaveDownKey || key == octaveUpKey;
    const bool isVelocityKey = key == velocityDownKey || key == velocityUpKey;
    const int note = noteForKey (key);

    if (! isOctaveKey && ! isVelocityKey && note == noNote)
        return false;

    // Key repeat: the key is down already, so nothing starts again.
    if (heldKeys.count (key) != 0)
        return true;

    if (isOctaveKey)
    {
        heldKeys[key] = noNote;
        octave = juce::jlimit (lowestOctave, highestOctave, octave + (key == octaveUpKey ? 1 : -1));
        return true;
    }

    if (isVelocityKey)
    {
        heldKeys[key] = noNote;
        stepVelocity (key == velocityUpKey ? 1 : -1);
        return true;
    }

    // After an octave change two keys can name one note; it starts once.
    if (! isNoteHeld (note))
        send (juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity));

    heldKeys[key] = note;

    return true;
}

void ComputerKeyboard::stepVelocity (int steps)
{
    velocity = juce::jlimit (1, 127, velocity + steps * velocityStep);

    if (onVelocityChange != nullptr)
        onVelocityChange (velocity);
}

void ComputerKeyboard::releaseKeysNotDown (const std::function<bool (int)>& isKeyDown)
{
    for (auto it = heldKeys.begin(); it != heldKeys.end();)
    {
        if (isKeyDown (it->first))
        {
            ++it;
            continue;
        }

        // A key stops the note of its press, whatever the octave is now, and only
        // once no other held key still plays that note.
        const int note = it->second;
        it = heldKeys.erase (it);

        if (note != noNote && ! isNoteHeld (note))
            send (juce::MidiMessage::noteOff (channel, note));
    }
}

void ComputerKeyboard::releaseAll()
{
    releaseKeysNotDown ([] (int) { return false; });
}

bool ComputerKeyboard::isHeld (int keyCode) const
{
    return heldKeys.count (normalise (keyCode)) != 0;
}

bool ComputerKeyboard::isNoteHeld (int note) const
{
    for (const auto& [key, heldNote] : heldKeys)
        if (heldNote == note)
            return true;

    return false;
}

void ComputerKeyboard::send (const juce::MidiMessage& message)
{
    // Stamped on the clock MIDI devices use, so the collector places it in time.
    auto stamped = message;
    stamped.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    destination.handleIncomingMidiMessage (nullptr, stamped);
}
