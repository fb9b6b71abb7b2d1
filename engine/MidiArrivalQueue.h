// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>

/** Live MIDI on its way from the input threads (MIDI devices, the JACK port, the
    computer keyboard) to the audio thread, in storage reserved up front.

    Any number of input threads add at once, without waiting for each other or for the
    audio thread, which moves what has arrived into its block. Neither side allocates.

    When arrivals outrun the callback something must go, and it is never what ends a
    sound. A note-off, a note-on of velocity 0, a pedal let go, all notes off and all
    sound off that find no room are owed instead: one bit per channel and note (or per
    channel and kind), played at the end of the next block and once more in the block
    after it, in case the note it ends was still being queued by another input thread.
    So a flood can cost notes their start (or cut one short), but cannot leave a note
    sounding. */
class MidiArrivalQueue
{
public:
    MidiArrivalQueue();

    /** Any input thread. Takes a complete short message: a status byte (not system
        exclusive) followed by exactly the data bytes it calls for, each 0..127. Refuses
        anything else. A note-on or other message that finds the queue full is dropped;
        one that ends a sound is owed. Returns whether the message was queued. */
    bool add (const juce::MidiMessage& message) noexcept;

    /** Audio thread. Moves everything that has arrived into `block`, which must be empty
        (the messages are appended in order, not searched into place), each message at
        the sample its arrival time gives it (the last block's length of arrivals keep
        their spacing, anything older goes to the first sample), in the order of
        arrival, then plays what is owed at the block's last sample (what was owed
        for the last block too). An arrival stamped after `nowSeconds`, by less
        than the block's length, is not due yet: it and everything after it wait for
        the next block (a JACK period's later frames), but never for more than two
        blocks; one stamped further ahead plays at the block's end.
        At most maxMessagesPerBlock arrivals enter one block: above that the oldest
        note-ons (and other messages that end nothing) are dropped first; what ends a
        sound is never dropped, and is owed once the block is full of such messages.
        A note-on or other message that waited longer than maxWaitSeconds (a callback
        that stopped) is dropped. */
    void moveToBlock (juce::MidiBuffer& block, int numSamples, double sampleRate, double nowSeconds) noexcept;

    /** Audio thread. Forgets the messages waiting, except those that end a sound,
        which are owed. */
    void forgetWaitingNotes() noexcept;

    static bool isWellFormed (const juce::uint8* data, int size) noexcept;
    static bool endsSound (const juce::uint8* data, int size) noexcept;

    static constexpr int capacity = 16384;               // a power of two
    static constexpr int maxMessagesPerBlock = 1024;
    static constexpr int maxOwedPerBlock = 16 * (128 + 4); // every note and the four channel-wide releases
    static constexpr double maxWaitSeconds = 1.0;

    /** The most bytes moveToBlock() adds to a block: reserve at least this much in it. */
    static constexpr int maxBytesPerBlock = (maxMessagesPerBlock + maxOwedPerBlock) * (4 + 2 + 3);

private:
    struct Arrival
    {
        double time = 0.0;
        juce::uint8 bytes[3] {};
        juce::uint8 size = 0;
    };

    struct Slot
    {
        std::atomic<std::uint32_t> sequence { 0 };
        Arrival arrival;
    };

    bool push (const Arrival& arrival) noexcept;
    std::uint32_t endOfArrived() const noexcept;
    template <typename IsDue>
    std::uint32_t endOfDue (IsDue&& isDue) const noexcept;
    Arrival take (std::uint32_t position) noexcept;

    // Owed releases, one word each: the notes of a channel in four words (channel * 4
    // + note / 32); then sustain and sostenuto let go (bits 0..15 and 16..31 by
    // channel); then all notes off and all sound off, likewise.
    static constexpr int numOwedWords = 16 * 4 + 2;
    static constexpr int pedalsWord = 16 * 4, panicsWord = pedalsWord + 1;
    using OwedWords = std::uint32_t[numOwedWords];

    static void findOwedBit (const juce::uint8* data, int& word, std::uint32_t& bit) noexcept;
    void owe (const Arrival& arrival) noexcept;
    static void playReleases (const OwedWords& words, juce::MidiBuffer& block, int position) noexcept;

    std::unique_ptr<Slot[]> slots;
    std::atomic<std::uint32_t> writePosition { 0 };
    std::uint32_t readPosition = 0; // audio thread only
    std::uint32_t waitingPosition = 0; // audio thread only: the arrival that waits for its time,
    int blocksWaited = 0;              // and for how many blocks it has
    static constexpr int maxBlocksWaited = 2;

    std::atomic<std::uint32_t> owed[numOwedWords];
    OwedWords playedLastBlock {}; // audio thread only

    JUCE_DECLARE_NON_COPYABLE (MidiArrivalQueue)
};
