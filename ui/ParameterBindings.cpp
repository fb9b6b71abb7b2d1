#include "ParameterBindings.h"

#include "engine/Audio.h"
#include "engine/ParameterTable.h"
#include "ui/buttons/ArpeggiatorButton.h"

#include <algorithm>
#include <cmath>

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

    const juce::Identifier& presetGroupOf (ParameterKind kind)
    {
        static const juce::Identifier floats ("FLOATS"), ints ("INTS"), bools ("BOOLS");

        switch (kind)
        {
            case floatKind:   return floats;
            case integerKind: return ints;
            case boolKind:    break;
        }

        return bools;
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
    for (auto& row : rows)
    {
        std::visit (Overloaded {
            [&row] (Choice& choice)
            {
                for (int i = 0; i < choice.buttons.size(); ++i)
                    choice.buttons.getUnchecked (i)->setComponentID (row.name.toString() + "." + juce::String (i));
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

const ParameterBindings::Binding* ParameterBindings::findByName (ParameterKind kind, const juce::Identifier& name) const
{
    for (auto& row : rows)
        if (row.kind == kind && row.name == name)
            return &row;

    return nullptr;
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
    for (auto kind : { floatKind, integerKind, boolKind })
    {
        // A missing child is an invalid tree with no properties: nothing to apply.
        const auto group = preset.getChildWithName (presetGroupOf (kind));

        for (int i = 0; i < group.getNumProperties(); ++i)
        {
            const auto name = group.getPropertyName (i);

            if (auto* row = findByName (kind, name))
            {
                const auto& value = group[name];
                apply (*row, value);

                if (applied != nullptr)
                    applied (*row, value);
            }
        }
    }
}

void ParameterBindings::apply (const Binding& binding, const juce::var& value)
{
    std::visit (Overloaded {
        [&] (juce::Slider* s)
        {
            // The slider clamps anything out of its range, infinities included, but a
            // NaN ("nan" in a preset file) has no place in a range: the knob stays put.
            const auto v = static_cast<double> (value) * binding.scale;

            if (! std::isnan (v))
                s->setValue (v, juce::sendNotificationAsync);
        },
        [&] (juce::ComboBox* box)
        {
            // An id with no item would empty the box, which would then send 0, a value
            // outside the parameter's range; like a choice, it is ignored.
            const int id = static_cast<int> (value);

            if (box->indexOfItemId (id) >= 0)
                box->setSelectedId (id, juce::sendNotificationAsync);
        },
        [&] (juce::Button* b)          { b->setToggleState (static_cast<bool> (value), juce::dontSendNotification); },
        [&] (ArpeggiatorButton* step)  { step->setState (static_cast<bool> (value)); },
        [&] (const Choice& choice)
        {
            const int index = static_cast<int> (value);

            // A value that names no button (a hand-edited or damaged preset) is ignored.
            if (juce::isPositiveAndBelow (index, choice.buttons.size()))
                choice.buttons.getUnchecked (index)->setToggleState (true, choice.presetNotification);
        }
    }, binding.control);
}
