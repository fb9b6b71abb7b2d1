// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <map>

/** Plays notes from the computer keyboard as a MIDI keyboard would: the home row
    A S D F G H J K L gives the white keys from C4, the row above (W E T Y U O P) the
    black keys between them, Z and X move the octave down and up, C and V the velocity.

    Pure logic with no window behind it: the owner passes key presses in, and asks it
    to release keys that are no longer down. Notes go to `destination` exactly as a
    MIDI device's messages do (channel 1, velocity 100 until C or V changes it), so everything behind the
    engine's MIDI input treats them alike. */
class ComputerKeyboard
{
public:
    explicit ComputerKeyboard (juce::MidiInputCallback& destination);

    /** Handles a key going down; `keyCode` is a character, either case. Returns true
        when the key belongs to the keyboard, so the caller can consume it. A key that
        is already down (key repeat) does nothing more. */
    bool keyPressed (int keyCode);

    /** Releases every held key for which `isKeyDown` says it is up. */
    void releaseKeysNotDown (const std::function<bool (int keyCode)>& isKeyDown);

    /** Releases every held key: the window lost focus, was minimised or closes. */
    void releaseAll();

    bool isHeld (int keyCode) const;
    int getOctave() const noexcept { return octave; }
    int getVelocity() const noexcept { return velocity; }

    /** Told the new velocity each time C or V changes it. */
    std::function<void (int velocity)> onVelocityChange;

    /** The note a key plays at the current octave, or -1 for a key that plays none. */
    int noteForKey (int keyCode) const;

    static constexpr int lowestOctave = -5;   // the row's C at note 0
    static constexpr int highestOctave = 4;   // the row's top D# at note 123
    static constexpr int defaultVelocity = 100;
    static constexpr int velocityStep = 9;     // from 100, 11 steps reach 1 and 3 reach 127
    static constexpr int channel = 1;

private:
    static int normalise (int keyCode);
    static int semitoneOffset (int keyCode);
    bool isNoteHeld (int note) const;
    void send (const juce::MidiMessage& message);

    juce::MidiInputCallback& destination;
    void stepVelocity (int steps);

    int octave = 0;
    int velocity = defaultVelocity;
    std::map<int, int> heldKeys;   // key -> the note it started, or -1 for Z, X, C and V

    JUCE_DECLARE_NON_COPYABLE (ComputerKeyboard)
};
