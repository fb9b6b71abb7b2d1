// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostParameters.h"

#include "engine/Audio.h"
#include "engine/ParameterTable.h"

#include <cmath>

namespace
{
    using namespace ParameterIds;

    // Host slots list the stored floats first, then the ints, then the bools; these are the first
    // int slot and the first bool slot.
    constexpr int firstStoredInt = numStoredFloat;
    constexpr int firstStoredBool = numStoredFloat + numStoredInt;

    // Fails the build if a stored parameter lacks a slot or a slot lacks a parameter.
    static_assert (numStoredFloat + numStoredInt + numStoredBool == HostParameters::count,
                   "one host parameter per stored parameter");

    // Parameter version 1 for every id: hosts that track versions keep automation.
    juce::ParameterID hostIdFor (const char* name) { return juce::ParameterID { name, 1 }; }

    // Parameters with no unit get an empty label.
    const char* labelOf (const HostParameters::Unit* unit) { return unit != nullptr ? unit->label : ""; }

    std::unique_ptr<juce::RangedAudioParameter> makeParameter (int slot)
    {
        const int id = HostParameters::idOf (slot);
        const char* name = HostParameters::nameOf (slot);
        const auto* unit = HostParameters::unitOf (slot);

        // Float slots equal their ids, so the float table is indexed by id directly; the int and
        // bool tables below are indexed relative to their first id.
        if (slot < firstStoredInt)
        {
            const auto& row = floatParameterTable[id];
            return std::make_unique<juce::AudioParameterFloat> (hostIdFor (name), name,
                                                                juce::NormalisableRange<float> (row.minValue, row.maxValue),
                                                                row.defaultValue,
                                                                juce::AudioParameterFloatAttributes().withLabel (labelOf (unit)));
        }

        if (slot < firstStoredBool)
        {
            const auto& row = intParameterTable[id - firstIntId];
            const auto choices = HostParameters::choicesOf (slot);

            // Waveshapes and the filter type count from 0, as a choice's index does.
            if (choices.size() > 0 && row.minValue == 0)
                return std::make_unique<juce::AudioParameterChoice> (hostIdFor (name), name, choices, row.defaultValue);

            // Reached by plain integers and by choice lists not counting from 0. With minValue 1,
            // value 1 shows choices[0]; text naming no choice maps to the minimum, since indexOf's
            // −1 is raised to 0.
            auto attributes = juce::AudioParameterIntAttributes().withLabel (labelOf (unit));

            // The pattern counts from 1: a whole number that shows its name.
            if (choices.size() > 0)
                attributes = attributes.withStringFromValueFunction ([choices, first = row.minValue] (int value, int)
                                                                     { return choices[value - first]; })
                                       .withValueFromStringFunction ([choices, first = row.minValue] (const juce::String& text)
                                                                     { return first + juce::jmax (0, choices.indexOf (text)); });

            return std::make_unique<juce::AudioParameterInt> (hostIdFor (name), name, row.minValue, row.maxValue,
                                                              row.defaultValue, attributes);
        }

        return std::make_unique<juce::AudioParameterBool> (hostIdFor (name), name,
                                                           boolParameterTable[id - firstBoolId].defaultValue);
    }
}

HostParameters::HostParameters (juce::AudioProcessor& processor)
{
    for (int slot = 0; slot < count; ++slot)
    {
        auto parameter = makeParameter (slot);
        // The raw pointer is kept before release(), since addParameter() takes ownership of the
        // object.
        parameters[(size_t) slot] = parameter.get();
        // takenNormalised starts at the default's normalised value, which reportToHost() compares
        // the host's current value against.
        takenNormalised[(size_t) slot].store (parameter->getValue());
        exact[(size_t) slot].store (parameter->convertFrom0to1 (parameter->getValue()));
        processor.addParameter (parameter.release());
    }

    // The defaults exactly as the engine holds them, not as the range brings them back.
    for (int slot = 0; slot < numStoredFloat; ++slot)
        exact[(size_t) slot].store (floatParameterTable[idOf (slot)].defaultValue);
}

// Maps a host slot to an engine id by group offset: for example the third int slot, firstStoredInt
// + 2, becomes firstIntId + 2.
int HostParameters::idOf (int slot) noexcept
{
    if (slot < firstStoredInt)
        return slot;

    if (slot < firstStoredBool)
        return firstIntId + slot - firstStoredInt;

    return firstBoolId + slot - firstStoredBool;
}

// The inverse of idOf(); any id outside the three stored ranges gives -1, which is no slot.
int HostParameters::slotOf (int parameterId) noexcept
{
    if (parameterId >= 0 && parameterId < numStoredFloat)
        return parameterId;

    if (parameterId >= firstIntId && parameterId < firstIntId + numStoredInt)
        return firstStoredInt + parameterId - firstIntId;

    if (parameterId >= firstBoolId && parameterId < firstBoolId + numStoredBool)
        return firstStoredBool + parameterId - firstBoolId;

    return -1;
}

ParameterKind HostParameters::kindOf (int slot) noexcept
{
    return ParameterTable::kindOf (idOf (slot));
}

const char* HostParameters::nameOf (int slot) noexcept
{
    return ParameterTable::nameOf (idOf (slot));
}

juce::StringArray HostParameters::choicesOf (int slot)
{
    const auto choices = ParameterTable::choicesOf (idOf (slot));
    return juce::StringArray (choices.names, choices.count);
}

// Returns pointers to function-local statics, valid for the program's life; nullptr for
// ParameterUnit::none, and so an empty label in makeParameter.
const HostParameters::Unit* HostParameters::unitOf (int slot) noexcept
{
    static constexpr Unit seconds { "s", "s" }, hertz { "hz", "Hz" }, beatsPerMinute { "bpm", "BPM" },
                          cents { "cent", "ct" }, octaves { "oct", "oct" }, percent { "pc", "%" };

    switch (ParameterTable::unitOf (idOf (slot)))
    {
        case ParameterUnit::seconds:        return &seconds;
        case ParameterUnit::hertz:          return &hertz;
        case ParameterUnit::beatsPerMinute: return &beatsPerMinute;
        case ParameterUnit::cents:          return &cents;
        case ParameterUnit::octaves:        return &octaves;
        case ParameterUnit::percent:        return &percent;
        case ParameterUnit::none:           break;
    }

    return nullptr;
}

// For each slot flagged unreported, pushes the engine's exact value to the host in normalised
// form. exchange() reads and clears the flag in one step, so a flag raised after it stays set for
// the next call.
void HostParameters::reportToHost()
{
    for (int slot = 0; slot < count; ++slot)
    {
        if (! unreported[(size_t) slot].exchange (false, std::memory_order_acq_rel))
            continue;

        auto& p = parameter (slot);
        // The exact engine value, normalised by the parameter's own range.
        const float normalised = p.convertTo0to1 (exactValue (slot));
        const float current = p.getValue();

        // A host change not yet taken would be written over by a value older than it.
        // (What the host sets between this read and the write below still is; the window
        // is a few instructions instead of a whole block.)
        if (current != takenNormalised[(size_t) slot].load (std::memory_order_acquire))
            continue;

        // Only a real difference is sent, so an unchanged value causes no host notification.
        if (normalised != current)
            p.setValueNotifyingHost (normalised);
    }
}

// Unlike reportToHost(), writes regardless of takenNormalised, so a restored value replaces
// whatever the host last set.
void HostParameters::showRestoredValue (int slot, float value)
{
    auto& p = parameter (slot);
    const float normalised = p.convertTo0to1 (value);

    if (normalised != p.getValue())
        p.setValueNotifyingHost (normalised);
}

// Turns a host value into an engine change by kind: ints round to nearest with halves away from
// zero (2.5 becomes 3), and every other non-float kind becomes a bool, true from 0.5 up.
ParameterChange HostParameters::changeFor (int slot, float value) noexcept
{
    const int id = idOf (slot);

    switch (kindOf (slot))
    {
        case floatKind:   return ParameterChange::forFloat (id, value);
        case integerKind: return ParameterChange::forInt (id, (int) std::lround (value));
        default:          return ParameterChange::forBool (id, value >= 0.5f);
    }
}

// Reads the engine's value for a slot as a float: the float or int target, indexed as in idOf(),
// or 1 and 0 for a bool's current value.
float HostParameters::engineTarget (Audio& engine, int slot) noexcept
{
    const int id = idOf (slot);

    switch (kindOf (slot))
    {
        case floatKind:   return engine.floatParameters.getUnchecked (id)->target.load (std::memory_order_relaxed);
        case integerKind: return (float) engine.intParameters.getUnchecked (id - firstIntId)->target.load (std::memory_order_relaxed);
        default:          return engine.boolParameters.getUnchecked (id - firstBoolId)->currentValue() ? 1.0f : 0.0f;
    }
}

// Floats count as equal within a hundred-thousandth of their range, e.g. 0.2 for a range of 0 to
// 20000; other kinds must match exactly.
bool HostParameters::isSameValue (int slot, float a, float b) noexcept
{
    if (kindOf (slot) != floatKind)
        return a == b;

    const auto& row = floatParameterTable[idOf (slot)];
    return std::abs (a - b) <= (row.maxValue - row.minValue) * 1.0e-5f;
}
