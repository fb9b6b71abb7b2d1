// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

/** The plug-in's "Follow host tempo" setting and what the panel shows of it: whether a
    host may give a tempo at all (the program never does, and its panel shows nothing of
    this), whether the arpeggiator follows it, and the tempo it ran on in the last block.
    Single atomics, any thread. */
class HostTempo
{
public:
    /** Message thread, by the plug-in: a host drives this engine. */
    void offer() noexcept { offered.store (true, std::memory_order_release); }
    bool isOffered() const noexcept { return offered.load (std::memory_order_acquire); }

    /** The setting; on unless switched off. */
    void setFollowed (bool shouldFollow) noexcept { followed.store (shouldFollow, std::memory_order_release); }
    bool isFollowed() const noexcept { return followed.load (std::memory_order_acquire); }

    /** Audio thread, every block: the host's tempo the arpeggiator runs on, 0 for its own. */
    void showTempoInForce (double bpm) noexcept { inForce.store (bpm, std::memory_order_release); }
    double tempoInForce() const noexcept { return inForce.load (std::memory_order_acquire); }

private:
    std::atomic<bool> offered { false };
    std::atomic<bool> followed { true };
    std::atomic<double> inForce { 0.0 };
    static_assert (std::atomic<double>::is_always_lock_free, "the audio thread must not lock");
};
