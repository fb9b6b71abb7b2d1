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
    constexpr int firstIntId = ParameterIds::numFloat;
    constexpr int firstBoolId = ParameterIds::numFloat + ParameterIds::numInt;

    ParameterKind kindOf (int id)
    {
        if (id < firstIntId)
            return floatKind;

        return id < firstBoolId ? integerKind : boolKind;
    }

    const char* nameOf (int id)
    {
        jassert (id >= 0 && id < firstBoolId + ParameterIds::numBool);

        if (id < firstIntId)
            return floatParameterTable[id].name;

        if (id < firstBoolId)
            return intParameterTable[id - firstIntId].name;

        return boolParameterTable[id - firstBoolId].name;
    }

    /** A bound of the table as the decimal it was written as: 0.3f shows as 0.3, not as
        0.30000001192..., so a slider's steps fall on round numbers. */
    double asWritten (float value)
    {
        char text[32] {};
        const auto written = std::to_chars (std::begin (text), std::end (text) - 1, value);
        *written.ptr = '\0';
        return std::strtod (text, nullptr);
    }

    struct TableRange { double minimum, maximum, defaultValue; };

    TableRange tableRangeOf (int id)
    {
        if (id < firstIntId)
        {
            const auto& row = floatParameterTable[id];
            return { asWritten (row.minValue), asWritten (row.maxValue), asWritten (row.defaultValue) };
        }

        if (id < firstBoolId)
        {
            const auto& row = intParameterTable[id - firstIntId];
            return { (double) row.minValue, (double) row.maxValue, (double) row.defaultValue };
        }

        return { 0.0, 1.0, boolParameterTable[id - firstBoolId].defaultValue ? 1.0 : 0.0 };
    }

    template <typename... Handlers>
    struct Overloaded : Handlers... { using Handlers::operator()...; };
    template <typename... Handlers>
    Overloaded (Handlers...) -> Overloaded<Handlers...>;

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
    : control (std::move (c)), id (parameterId), kind (kindOf (parameterId)),
      name (nameOf (parameterId)), scale (controlScale)
{
}

ParameterBindings::ParameterBindings (Audio& a, std::initializer_list<Binding> tableRows)
    : audio (a), rows (tableRows)
{
    // Each control carries its parameter's name as its component ID, so that it can be
    // found by name; a choice's buttons add their value ("oscWaveshape1.3").
    int radioGroup = 0;

    for (auto& row : rows)
    {
        std::visit (Overloaded {
            [&row, &radioGroup] (Choice& choice)
            {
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

const ParameterBindings::Binding* ParameterBindings::find (const juce::Component* control) const
{
    for (auto& row : rows)
        if (holds (row.control, control))
            return &row;

    return nullptr;
}

//==============================================================================
juce::Range<double> ParameterBindings::shownRange (const juce::Component* control) const
{
    const auto* row = find (control);
    jassert (row != nullptr);

    if (row == nullptr)
        return {};

    const auto table = tableRangeOf (row->id);
    return { table.minimum * row->scale, table.maximum * row->scale };
}

double ParameterBindings::shownDefault (const juce::Component* control) const
{
    const auto* row = find (control);
    jassert (row != nullptr);
    return row != nullptr ? tableRangeOf (row->id).defaultValue * row->scale : 0.0;
}

void ParameterBindings::setRangeAndDefault (juce::Slider& slider, double interval) const
{
    const double home = shownDefault (&slider);
    slider.setRange (shownRange (&slider), interval);
    slider.setValue (home, juce::sendNotificationAsync);

    // A double-click brings the control home; the change goes out like any other move.
    slider.setDoubleClickReturnValue (true, home);
}

//==============================================================================
bool ParameterBindings::send (const juce::Component* control) const
{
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
    const double parameterValue = value / binding.scale;

    switch (binding.kind)
    {
        case integerKind: return ParameterChange::forInt (binding.id, static_cast<int32_t> (parameterValue));
        case floatKind:   return ParameterChange::forFloat (binding.id, static_cast<float> (parameterValue));
        case boolKind:    break;
    }

    return ParameterChange::forBool (binding.id, parameterValue != 0.0);
}

double ParameterBindings::controlValue (const Control& control)
{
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
void ParameterBindings::applyPreset (const juce::ValueTree& preset, const AppliedCallback& applied) const
{
    if (! preset.isValid())
        return;

    // The values the preset store sent, read by the same reader.
    const auto values = PresetReader::readValues (preset).values;

    for (const auto& row : rows)
    {
        const double shown = row.kind == boolKind ? values.valueOf (row.id) : values.valueOf (row.id) * row.scale;
        apply (row, shown);

        if (applied != nullptr)
            applied (row, shown);
    }
}

void ParameterBindings::apply (const Binding& binding, double shown)
{
    std::visit (Overloaded {
        [&] (juce::Slider* s)             { s->setValue (shown, juce::sendNotificationAsync); },
        [&] (juce::ComboBox* box)
        {
            // An id with no item would empty the box, which would then send 0; the
            // parameter's range keeps the value among the items, this only guards a box
            // that lacks one.
            const int id = static_cast<int> (shown);

            if (box->indexOfItemId (id) >= 0)
                box->setSelectedId (id, juce::sendNotificationAsync);
        },
        [&] (juce::Button* b)             { b->setToggleState (shown != 0.0, juce::dontSendNotification); },
        [&] (ArpeggiatorButton* step)     { step->setState (shown != 0.0); },
        [&] (const Choice& choice)
        {
            const int index = static_cast<int> (shown);

            if (juce::isPositiveAndBelow (index, choice.buttons.size()))
                choice.buttons.getUnchecked (index)->setToggleState (true, choice.presetNotification);
        }
    }, binding.control);
}
