// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/ParameterChange.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cmath>

class Audio;

/** The 45 parameters a preset stores, as the host sees them: one host parameter each,
    named by its preset name, with the range of the panel's control for it, waveshapes
    and the filter type as choices and the switches as toggles.

    The host's parameter objects hold normalised values, which do not bring every float
    back exactly; the exact value of each parameter, the engine's target for it, is kept
    here beside them, so a saved session plays what was heard. The audio thread alone
    writes it: from the host's changes, and from the engine's records after the panel's
    messages are applied. Slot i is stored parameter i in id order: floats, then ints,
    then bools. */
class HostParameters
{
public:
    static constexpr int count = 45;

    /** Creates the host parameters and hands them to the processor, which owns them. */
    explicit HostParameters (juce::AudioProcessor& processor);

    static int idOf (int slot) noexcept;
    static int slotOf (int parameterId) noexcept;   ///< -1 for an id no preset stores

    // What the parameter table says of slot i's parameter (see ParameterTable.h).
    static ParameterKind kindOf (int slot) noexcept;
    static const char* nameOf (int slot) noexcept;

    /** The names of a choice's values, from the lowest value up (the waveshapes, the
        filter type, the arpeggiator's pattern); empty for any other parameter. */
    static juce::StringArray choicesOf (int slot);

    /** A unit that means something to a person, for the host to show. */
    struct Unit
    {
        const char* lv2Name;   ///< in the LV2 units vocabulary ("s", "hz", ...)
        const char* label;     ///< as a host shows it after the value ("s", "Hz", ...)
    };

    /** The unit of slot i's values, as the parameter table has it, or null when they
        have none (levels, switches). */
    static const Unit* unitOf (int slot) noexcept;

    juce::RangedAudioParameter& parameter (int slot) const noexcept { return *parameters[(size_t) slot]; }

    /** The exact value of slot i (any thread). */
    float exactValue (int slot) const noexcept { return exact[(size_t) slot].load (std::memory_order_acquire); }

    /** Audio thread: takes the value the engine's record now holds as the exact value
        (a change from the panel or a restored session); the host hears of it at the
        next reportToHost(). */
    void adoptEngineValue (int slot, float value) noexcept
    {
        exact[(size_t) slot].store (value, std::memory_order_release);
        unreported[(size_t) slot].store (true, std::memory_order_release);
    }

    /** Message thread: tells the host of every value adopted since the last call,
        except where the host has set the parameter since the audio thread last looked:
        the host's value is the newer one, and the audio thread takes it next. */
    void reportToHost();

    /** Message thread: shows the host a value that a restored session has just sent to
        the engine through its queue. */
    void showRestoredValue (int slot, float value);

    /** Audio thread: looks for values the host set since the last call. For each that
        differs from the exact value by more than the normalised round trip can, stores
        the new exact value and calls `changed (change)`. Allocates nothing. */
    template <typename Callback>
    void takeHostChanges (Callback&& changed)
    {
        for (int slot = 0; slot < count; ++slot)
        {
            const float normalised = parameters[(size_t) slot]->getValue();

            // A value that is no number is no change (NaN never equals the last one
            // taken, and would be saved with the session as it stands).
            if (std::isnan (normalised))
                continue;

            if (normalised == takenNormalised[(size_t) slot].load (std::memory_order_relaxed))
                continue;

            takenNormalised[(size_t) slot].store (normalised, std::memory_order_release);
            const float value = parameters[(size_t) slot]->convertFrom0to1 (normalised);

            if (isSameValue (slot, value, exactValue (slot)))
                continue;

            exact[(size_t) slot].store (value, std::memory_order_release);
            hostEdits[(size_t) slot].fetch_add (1, std::memory_order_release);
            changed (changeFor (slot, value));
        }
    }

    /** How often the host changed slot i; the editor moves a control when this moves. */
    unsigned int hostEditCount (int slot) const noexcept { return hostEdits[(size_t) slot].load (std::memory_order_acquire); }

    /** The engine message for slot i at that value. */
    static ParameterChange changeFor (int slot, float value) noexcept;

    /** The engine's target of slot i's record (any thread). */
    static float engineTarget (Audio& engine, int slot) noexcept;

    /** True when two values of slot i differ by no more than a host's normalised round
        trip (float precision over the range) could make them. */
    static bool isSameValue (int slot, float a, float b) noexcept;

private:
    std::array<juce::RangedAudioParameter*, count> parameters {};
    std::array<std::atomic<float>, count> exact;
    // The host value the audio thread last took; written by the audio thread only.
    std::array<std::atomic<float>, count> takenNormalised {};
    std::array<std::atomic<unsigned int>, count> hostEdits {};
    std::array<std::atomic<bool>, count> unreported {};

    JUCE_DECLARE_NON_COPYABLE (HostParameters)
};
