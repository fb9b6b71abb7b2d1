// SPDX-License-Identifier: GPL-3.0-or-later
#include "MidiArrivalQueue.h"

#include "MidiBlockAppend.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr std::uint32_t slotMask = MidiArrivalQueue::capacity - 1;
    static_assert ((MidiArrivalQueue::capacity & slotMask) == 0, "the ring's positions wrap by mask");

    int channelIndex (const juce::uint8* data) noexcept { return data[0] & 0x0f; }
}

MidiArrivalQueue::MidiArrivalQueue()
    : slots (new Slot[capacity])
{
    for (std::uint32_t i = 0; i < (std::uint32_t) capacity; ++i)
        slots[i].sequence.store (i, std::memory_order_relaxed);

    for (auto& word : owed)
        word.store (0, std::memory_order_relaxed);
}

//==============================================================================
bool MidiArrivalQueue::isWellFormed (const juce::uint8* data, int size) noexcept
{
    if (size < 1 || data[0] < 0x80 || data[0] == 0xf0 || data[0] == 0xf7 || size != juce::MidiMessage::getMessageLengthFromFirstByte (data[0]))
        return false;

    for (int i = 1; i < size; ++i)
        if (data[i] >= 0x80)
            return false;

    return true;
}

bool MidiArrivalQueue::endsSound (const juce::uint8* data, int size) noexcept
{
    if (size != 3)
        return false;

    switch (data[0] & 0xf0)
    {
        case 0x80: return true;
        case 0x90: return data[2] == 0;
        case 0xb0:
            if (data[1] == 64 || data[1] == 66)   // sustain, sostenuto
                return data[2] < 64;
            return data[1] == 120 || data[1] == 123; // all sound off, all notes off
        default:   return false;
    }
}

//==============================================================================
bool MidiArrivalQueue::add (const juce::MidiMessage& message) noexcept
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();

    if (! isWellFormed (data, size))
        return false;

    Arrival arrival;
    arrival.time = message.getTimeStamp();
    arrival.size = (juce::uint8) size;
    std::copy (data, data + size, arrival.bytes);

    if (push (arrival))
        return true;

    if (endsSound (arrival.bytes, arrival.size))
        owe (arrival);

    return false;
}

bool MidiArrivalQueue::push (const Arrival& arrival) noexcept
{
    // Several input threads: each claims a slot by moving writePosition on, fills it and
    // then marks it ready through its sequence. A slot whose sequence lags its position
    // still holds a message the audio thread has not taken: the ring is full.
    auto position = writePosition.load (std::memory_order_relaxed);

    for (;;)
    {
        auto& slot = slots[position & slotMask];
        const auto lead = (std::int32_t) (slot.sequence.load (std::memory_order_acquire) - position);

        if (lead < 0)
            return false;

        if (lead == 0)
        {
            if (writePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
            {
                slot.arrival = arrival;
                slot.sequence.store (position + 1, std::memory_order_release);
                return true;
            }
        }
        else
        {
            position = writePosition.load (std::memory_order_relaxed);
        }
    }
}

std::uint32_t MidiArrivalQueue::endOfArrived() const noexcept
{
    return endOfDue ([] (const Arrival&) { return true; });
}

template <typename IsDue>
std::uint32_t MidiArrivalQueue::endOfDue (IsDue&& isDue) const noexcept
{
    // Up to the first slot not yet filled; one an input thread is still writing ends
    // the run, and it and what follows come with the next block. So does an arrival
    // that is not yet due: the order of arrival is kept.
    auto end = readPosition;

    while (end - readPosition < (std::uint32_t) capacity
           && slots[end & slotMask].sequence.load (std::memory_order_acquire) == end + 1
           && isDue (slots[end & slotMask].arrival))
        ++end;

    return end;
}

MidiArrivalQueue::Arrival MidiArrivalQueue::take (std::uint32_t position) noexcept
{
    auto& slot = slots[position & slotMask];
    const auto arrival = slot.arrival;
    slot.sequence.store (position + (std::uint32_t) capacity, std::memory_order_release);
    return arrival;
}

//==============================================================================
void MidiArrivalQueue::moveToBlock (juce::MidiBuffer& block, int numSamples, double sampleRate, double now) noexcept
{
    // What is owed is taken before the ring is looked at: an input thread queues a note
    // before it owes the note's end, so that note is among the arrivals below.
    OwedWords due;
    for (int word = 0; word < numOwedWords; ++word)
        due[word] = owed[word].exchange (0, std::memory_order_acquire);

    // Stamped after the clock reading, by less than a block: the time of a frame of a JACK
    // period still to come, which the next block takes at its place. Further ahead the
    // stamp is wrong, and the message plays now rather than hold up what follows it; so
    // does one that has waited two blocks already (a clock that stopped advancing).
    const double blockSeconds = numSamples / sampleRate;
    bool stoppedAtWaiting = false;
    const auto end = endOfDue ([&] (const Arrival& a)
    {
        stoppedAtWaiting = a.time > now && a.time - now < blockSeconds && blocksWaited < maxBlocksWaited;
        return ! stoppedAtWaiting;
    });

    if (! stoppedAtWaiting)
        blocksWaited = 0;
    else if (end == waitingPosition)
        ++blocksWaited;
    else
        waitingPosition = end, blocksWaited = 1;
    auto isStale = [now] (const Arrival& a) { return now - a.time > maxWaitSeconds; };

    // What ends a sound always goes in; room is made by dropping the oldest of the rest.
    int endings = 0, others = 0;

    for (auto position = readPosition; position != end; ++position)
    {
        const auto& arrival = slots[position & slotMask].arrival;

        if (endsSound (arrival.bytes, arrival.size))
            ++endings;
        else if (! isStale (arrival))
            ++others;
    }

    int othersToDrop = juce::jmax (0, endings + others - maxMessagesPerBlock);
    int placed = 0;
    int lastSample = 0;

    for (; readPosition != end; ++readPosition)
    {
        const auto arrival = take (readPosition);

        if (endsSound (arrival.bytes, arrival.size))
        {
            if (placed == maxMessagesPerBlock)
            {
                int word = 0;
                std::uint32_t bit = 0;
                findOwedBit (arrival.bytes, word, bit);
                due[word] |= bit;
                continue;
            }
        }
        else if (isStale (arrival) || othersToDrop-- > 0)
        {
            continue;
        }

        const auto age = (now - arrival.time) * sampleRate;   // in samples; a clock gone wrong reads as old
        const int sample = juce::jmax (lastSample, age < numSamples ? numSamples - (int) std::ceil (juce::jmax (1.0, age)) : 0);
        MidiBlockAppend::append (block, arrival.bytes, arrival.size, sample);
        lastSample = sample;
        ++placed;
    }

    // Once more what was owed last block: its note may have been queued only just now,
    // by an input thread that another one overtook.
    OwedWords toPlay;
    for (int word = 0; word < numOwedWords; ++word)
    {
        toPlay[word] = due[word] | playedLastBlock[word];
        playedLastBlock[word] = due[word];
    }

    playReleases (toPlay, block, numSamples - 1);
}

void MidiArrivalQueue::forgetWaitingNotes() noexcept
{
    for (const auto end = endOfArrived(); readPosition != end; ++readPosition)
    {
        const auto arrival = take (readPosition);

        if (endsSound (arrival.bytes, arrival.size))
            owe (arrival);
    }
}

//==============================================================================
void MidiArrivalQueue::findOwedBit (const juce::uint8* data, int& word, std::uint32_t& bit) noexcept
{
    const int channel = channelIndex (data);

    if ((data[0] & 0xf0) != 0xb0)
    {
        word = channel * 4 + (data[1] >> 5);
        bit = 1u << (data[1] & 31);
        return;
    }

    word = data[1] == 64 || data[1] == 66 ? pedalsWord : panicsWord;
    bit = 1u << (data[1] == 66 || data[1] == 120 ? 16 + channel : channel);
}

void MidiArrivalQueue::owe (const Arrival& arrival) noexcept
{
    int word = 0;
    std::uint32_t bit = 0;
    findOwedBit (arrival.bytes, word, bit);
    owed[word].fetch_or (bit, std::memory_order_release);
}

void MidiArrivalQueue::playReleases (const OwedWords& words, juce::MidiBuffer& block, int position) noexcept
{
    auto add = [&] (int status, int data1)
    {
        const juce::uint8 message[] = { (juce::uint8) status, (juce::uint8) data1, 0 };
        MidiBlockAppend::append (block, message, 3, position);
    };

    // Pedals first, so the note-offs after them are not held; the panics last.
    auto addChannelWide = [&] (std::uint32_t bits, int controller, int firstBit)
    {
        for (int channel = 0; channel < 16; ++channel)
            if ((bits >> (firstBit + channel) & 1u) != 0)
                add (0xb0 | channel, controller);
    };

    addChannelWide (words[pedalsWord], 64, 0);
    addChannelWide (words[pedalsWord], 66, 16);

    for (int word = 0; word < 16 * 4; ++word)
        for (auto bits = words[word]; bits != 0; bits &= bits - 1)
            add (0x80 | (word / 4), (word % 4) * 32 + __builtin_ctz (bits));

    addChannelWide (words[panicsWord], 123, 0);
    addChannelWide (words[panicsWord], 120, 16);
}
