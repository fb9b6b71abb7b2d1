/*
 * Counts heap allocations made during audio rendering by replacing the global operator new and
 * delete with versions built on malloc and free. The count only goes up while `counting` is set,
 * and the test sets it just around each processBlock call, so setup, event building and parameter
 * pushes between blocks are not counted. The test drives 200 blocks of notes, filter changes and a
 * reset through the synthesiser and expects the count to stay at zero.
 */
#include "support/SynthTestRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
    // Counts heap allocations made while `counting` is set, on any thread.
    std::atomic<bool> counting { false };
    // Both are atomic so that an allocation made on any thread is counted without a data race.
    std::atomic<int> allocations { 0 };

    void* allocate (std::size_t size)
    {
        if (counting.load())
            ++allocations;

        // A zero-byte request still gets one byte, so operator new returns a distinct non-null
        // pointer as the language requires.
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;

        // Throwing std::bad_alloc on failure is what the plain forms of operator new must do.
        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size)                              { return allocate (size); }
void* operator new[] (std::size_t size)                            { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms reuse the same counting path and turn the throw into a null return.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
// Every replaced new gets its memory from malloc, so every delete form releases it with std::free;
// the sized forms ignore the size.
void operator delete (void* p) noexcept                            { std::free (p); }
void operator delete[] (void* p) noexcept                          { std::free (p); }
void operator delete (void* p, std::size_t) noexcept               { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept             { std::free (p); }

TEST (RealTimeRender, ABusyPassageAllocatesNothingOnTheAudioThread)
{
    // Every waveshape, more notes than voices, a sweeping filter of each type, a reset and
    // a device that is not at STK's default rate: the render path must not touch the heap.
    testrig::SynthRig rig (48000.0);
    auto& audio = rig.audio;
    audio.setWaveshape (1, 1);
    audio.setWaveshape (2, 3);
    testrig::SynthRig::settle (*audio.filterDepth, -0.6f);
    testrig::SynthRig::settle (*audio.aSustain, 0.0f);

    constexpr int blockSize = 256;
    std::vector<float> left (blockSize), right (blockSize);
    float* channels[] = { left.data(), right.data() };

    juce::MidiBuffer events;
    events.ensureSize (4096);

    for (int block = 0; block < 200; ++block)
    {
        events.clear();
        // Every tenth block starts ten notes at offsets 0, 20, … 180, pitched 40 + 3n and moved up
        // by block / 10 so each burst differs. Five blocks later the same ten notes are released.
        if (block % 10 == 0)
            for (int n = 0; n < 10; ++n)
                events.addEvent (juce::MidiMessage::noteOn (1, 40 + 3 * n + block / 10, (juce::uint8) 100), n * 20);
        if (block % 10 == 5)
            for (int n = 0; n < 10; ++n)
                events.addEvent (juce::MidiMessage::noteOff (1, 40 + 3 * n + block / 10), n * 20);

        // The changes are only queued here; they are applied inside processBlock, within the
        // counting window.
        if (block == 60)
            audio.parameterQueue.push (ParameterChange::forInt (ParameterIds::filterType, 1));
        if (block == 90)
            audio.parameterQueue.push (ParameterChange::forFloat (ParameterIds::filterDepth, 0.8f));
        if (block == 120)
            audio.parameterQueue.push (ParameterChange::forInt (ParameterIds::filterType, 2));
        if (block == 150)
            audio.parameterQueue.push (ParameterChange::forInt (ParameterIds::resetRequest, 0));

        // Only processBlock runs with counting on.
        counting = true;
        audio.processBlock (channels, 2, blockSize, &events);
        counting = false;
    }

    EXPECT_EQ (allocations.load(), 0);
}
