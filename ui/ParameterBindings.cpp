// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParameterBindings.h"

#include "engine/Audio.h"
#include "engine/ParameterTable.h"
#include "presets/PresetReader.h"
#include "ui/buttons/ArpeggiatorButton.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iterator>

namespace
{
    /** A bound of the table as the decimal it was written as: 0.3f shows as 0.3, not as
        0.30000001192..., so a slider's steps fall on round numbers. */
    double asWritten (float value)
    {
        // One byte is kept back for the terminator; to_chars writes the shortest text that reads
        // back as the same float, so 0.3f becomes "0.3" and strtod then gives the double 0.3.
        char text[32] {};
        const auto written = std::to_chars (std::begin (text), std::end (text) - 1, value);
        *written.ptr = '\0';
        return std::strtod (text, nullptr);
    }

    // A parameter's bounds and default in table units, before a binding's scale is applied.
    struct TableRange { double minimum, maximum, defaultValue; };

    // The float table is indexed by the id itself, the integer and bool tables by the offset from
    // their kind's first id; float values go through asWritten so their bounds stay round
    // decimals.
    TableRange tableRangeOf (int id)
    {
        switch (ParameterTable::kindOf (id))
        {
            case floatKind:
            {
                const auto& row = floatParameterTable[id];
                return { asWritten (row.minValue), asWritten (row.maxValue), asWritten (row.defaultValue) };
            }
            case integerKind:
            {
                const auto& row = intParameterTable[id - ParameterIds::firstIntId];
                return { (double) row.minValue, (double) row.maxValue, (double) row.defaultValue };
            }
            case boolKind:
                // A bool row is read below the switch: always 0 to 1, with its default as 0 or 1.
                break;
        }

        return { 0.0, 1.0, boolParameterTable[id - ParameterIds::firstBoolId].defaultValue ? 1.0 : 0.0 };
    }

    // Gathers several lambdas into one callable so that std::visit picks the one matching the
    // variant's active member; the deduction guide lets the lambdas' types be inferred.
    template <typename... Handlers>
    struct Overloaded : Handlers... { using Handlers::operator()...; };
    template <typename... Handlers>
    Overloaded (Handlers...) -> Overloaded<Handlers...>;

    // A choice holds a component when that component is one of its buttons; a single control holds
    // it only when it is that very pointer, compared as a Component.
    bool holds (const ParameterBindings::Control& control, const juce::Component* component)
    {
        return std::visit (Overloaded {
            [component] (const ParameterBindings::Choice& choice)
            {
                return std::any_of (choice.buttons.begin(), choice.buttons.end(),
                                    [component] (const juce::Button* b) { return b == component; });
            },
            [component] (const auto* single) { return static_cast<const juce::Component*> (single) == component; }
        }, control);
    }
}

//==============================================================================
ParameterBindings::Binding::Binding (Control c, int parameterId, double controlScale)
    : control (std::move (c)), id (parameterId), kind (ParameterTable::kindOf (parameterId)),
      name (ParameterTable::nameOf (parameterId)), scale (controlScale)
{
    // Kind and name are looked up once here; an id with no table row stops a debug build.
    jassert (ParameterTable::hasRow (parameterId));
}

ParameterBindings::ParameterBindings (Audio& a, std::initializer_list<Binding> tableRows, Start howToStart)
    : audio (a), rows (tableRows), start (howToStart)
{
    // Each control carries its parameter's name as its component ID, so that it can be
    // found by name; a choice's buttons add their value ("oscWaveshape1.3").
    int radioGroup = 0;

    for (auto& row : rows)
    {
        std::visit (Overloaded {
            [&row, &radioGroup] (Choice& choice)
            {
                // Pre-incremented, so the first choice gets group 1 and the next group 2; a radio
                // group id of 0 would mean no group.
                ++radioGroup;

                for (int i = 0; i < choice.buttons.size(); ++i)
                {
                    auto* button = choice.buttons.getUnchecked (i);
                    button->setComponentID (row.name.toString() + "." + juce::String (i));
                    button->setRadioGroupId (radioGroup);
                }
            },
            [&row] (auto* single) { single->setComponentID (row.name.toString()); }
        }, row.control);
    }
}

// Linear search in binding order; returns the first row whose control is or contains this
// component, or nullptr.
const ParameterBindings::Binding* ParameterBindings::find (const juce::Component* control) const
{
    for (auto& row : rows)
        if (holds (row.control, control))
            return &row;

    return nullptr;
}

// The first row bound to that parameter, or nullptr when no control here shows it.
const ParameterBindings::Binding* ParameterBindings::findParameter (int parameterId) const
{
    for (auto& row : rows)
        if (row.id == parameterId)
            return &row;

    return nullptr;
}

// A choice yields all its buttons in value order; any other control yields a one-element array.
juce::Array<juce::Component*> ParameterBindings::componentsOf (const Binding& binding)
{
    return std::visit (Overloaded {
        [] (const Choice& choice)
        {
            juce::Array<juce::Component*> buttons;

            for (auto* button : choice.buttons)
                buttons.add (button);

            return buttons;
        },
        [] (auto* single) { return juce::Array<juce::Component*> { single }; }
    }, binding.control);
}

//==============================================================================
juce::Range<double> ParameterBindings::shownRange (const juce::Component* control) const
{
    const auto* row = find (control);
    jassert (row != nullptr);

    if (row == nullptr)
        return {};

    // The table's bounds times the binding's scale: with a scale of 100, a 0 to 1 parameter
    // becomes a 0 to 100 slider.
    const auto table = tableRangeOf (row->id);
    return { table.minimum * row->scale, table.maximum * row->scale };
}

double ParameterBindings::shownDefault (const juce::Component* control) const
{
    const auto* row = find (control);
    jassert (row != nullptr);
    // An unbound control gets 0, after the assertion in a debug build.
    return row != nullptr ? tableRangeOf (row->id).defaultValue * row->scale : 0.0;
}

juce::NotificationType ParameterBindings::firstValueNotification() const noexcept
{
    // Starting by sending defaults makes the first setValue notify asynchronously, so the listener
    // sends the default once the message loop runs; otherwise the engine's current values are left
    // alone.
    return start == Start::sendDefaults ? juce::sendNotificationAsync : juce::dontSendNotification;
}

void ParameterBindings::setRangeAndDefault (juce::Slider& slider, double interval) const
{
    const double home = shownDefault (&slider);
    // The range goes in before the value, since a slider clamps any value to its current range.
    slider.setRange (shownRange (&slider), interval);
    slider.setValue (home, firstValueNotification());

    // A double-click brings the control home; the change goes out like any other move.
    slider.setDoubleClickReturnValue (true, home);
}

void ParameterBindings::setItemsAndDefault (juce::ComboBox& box) const
{
    const auto* row = find (&box);
    jassert (row != nullptr);

    if (row == nullptr)
        return;

    // The item ids are the parameter's values, which start above 0 (an id of 0 is no item).
    const int firstValue = (int) tableRangeOf (row->id).minimum;
    jassert (firstValue > 0);
    const auto choices = ParameterTable::choicesOf (row->id);

    // Item id is the value: with a minimum of 1 and three choices, the items get ids 1, 2 and 3.
    for (int i = 0; i < choices.count; ++i)
        box.addItem (choices.names[i], firstValue + i);

    box.setSelectedId ((int) shownDefault (&box), firstValueNotification());
}

//==============================================================================
bool ParameterBindings::send (const juce::Component* control) const
{
    // Returns whether the control is bound; an unbound control sends nothing.
    if (auto* row = find (control))
    {
        send (*row);
        return true;
    }

    return false;
}

void ParameterBindings::send (const Binding& binding) const
{
    const auto value = controlValue (binding.control);

    // A choice with no button lit has no value to send.
    if (std::holds_alternative<Choice> (binding.control) && value < 0)
        return;

    // A full queue drops the change; the control shows a value the engine lacks until
    // its next change.
    audio.parameterQueue.push (makeChange (binding, value));
}

ParameterChange ParameterBindings::makeChange (const Binding& binding, double value)
{
    // The shown value is divided by the scale back into table units; an integer is truncated
    // toward zero, so a shown 2.9 with scale 1 sends 2.
    const double parameterValue = value / binding.scale;

    switch (binding.kind)
    {
        case integerKind: return ParameterChange::forInt (binding.id, static_cast<int32_t> (parameterValue));
        case floatKind:   return ParameterChange::forFloat (binding.id, static_cast<float> (parameterValue));
        case boolKind:    break;
    }

    // A bool is true for any nonzero value.
    return ParameterChange::forBool (binding.id, parameterValue != 0.0);
}

double ParameterBindings::controlValue (const Control& control)
{
    // A slider gives its value, a combo box its selected id (0 when none), an on/off control 1 or
    // 0, and a choice the index of its first lit button, or -1 when none is lit.
    return std::visit (Overloaded {
        [] (const juce::Slider* s)            { return s->getValue(); },
        [] (const juce::ComboBox* box)        { return static_cast<double> (box->getSelectedId()); },
        [] (const juce::Button* b)            { return b->getToggleState() ? 1.0 : 0.0; },
        [] (const ArpeggiatorButton* step)    { return step->getState() ? 1.0 : 0.0; },
        [] (const Choice& choice)
        {
            for (int i = 0; i < choice.buttons.size(); ++i)
                if (choice.buttons.getUnchecked (i)->getToggleState())
                    return static_cast<double> (i);

            return -1.0;
        }
    }, control);
}

//==============================================================================
void ParameterBindings::applyPreset (const juce::ValueTree& preset) const
{
    // An invalid tree changes nothing.
    if (! preset.isValid())
        return;

    // The values the preset store sent, read by the same reader.
    const auto values = PresetReader::readValues (preset).values;

    // Every bound parameter takes the preset's value times its scale, with the notifications a
    // preset uses.
    for (const auto& row : rows)
        apply (row, values.valueOf (row.id) * row.scale, Notify::asPreset);
}

bool ParameterBindings::show (int parameterId, double value) const
{
    const auto* row = findParameter (parameterId);

    // False tells the caller that no control here shows that parameter.
    if (row == nullptr)
        return false;

    // A slider being dragged shows where the user takes it: that value is the newer one.
    if (auto* const* slider = std::get_if<juce::Slider*> (&row->control); slider != nullptr && (*slider)->isMouseButtonDown())
        return true;

    // Values from the engine or a host are shown without notification, so they are not sent back.
    apply (*row, value * row->scale, Notify::never);
    return true;
}

std::optional<double> ParameterBindings::shownValue (int parameterId) const
{
    const auto* row = findParameter (parameterId);

    if (row == nullptr)
        return std::nullopt;

    const double value = controlValue (row->control);

    if (std::holds_alternative<Choice> (row->control) && value < 0)
        return std::nullopt;

    // Returned in table units, undoing the scale applied for display.
    return value / row->scale;
}

void ParameterBindings::apply (const Binding& binding, double shown, Notify notify) const
{
    const bool asPreset = notify == Notify::asPreset;

    // Sliders and combo boxes notify asynchronously only for a preset; plain buttons and
    // arpeggiator steps never notify; a choice uses its own preset notification, which
    // OscillatorSection sets to sendNotification so its click handling runs.
    std::visit (Overloaded {
        [&] (juce::Slider* s)             { s->setValue (shown, asPreset ? juce::sendNotificationAsync : juce::dontSendNotification); },
        [&] (juce::ComboBox* box)
        {
            // An id with no item would empty the box, which would then send 0; the
            // parameter's range keeps the value among the items, this only guards a box
            // that lacks one.
            const int id = static_cast<int> (shown);

            if (box->indexOfItemId (id) >= 0)
                box->setSelectedId (id, asPreset ? juce::sendNotificationAsync : juce::dontSendNotification);
        },
        [&] (juce::Button* b)             { b->setToggleState (shown != 0.0, juce::dontSendNotification); },
        [&] (ArpeggiatorButton* step)     { step->setState (shown != 0.0); },
        [&] (const Choice& choice)
        {
            // Truncation picks the button: a shown 2.0 lights button 2, and an index out of range
            // changes nothing; lighting one radio button switches the others in its group off.
            const int index = static_cast<int> (shown);

            if (juce::isPositiveAndBelow (index, choice.buttons.size()))
                choice.buttons.getUnchecked (index)->setToggleState (true, asPreset ? choice.presetNotification
                                                                                   : juce::dontSendNotification);
        }
    }, binding.control);

    // The hook runs after every apply, preset or not, and gets the shown value even when a combo
    // box or choice ignored it.
    if (whenShown != nullptr)
        whenShown (binding, shown);
}
