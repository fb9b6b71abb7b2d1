#pragma once

#include "engine/ParameterChange.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>
#include <variant>
#include <vector>

class Audio;
class ArpeggiatorButton;

/** One section's table of controls and the parameters they stand for. A section's
    change handlers queue a control's value through it and its shouldUpdate() brings the
    controls in line with a selected preset through it, so both read the same rows and a
    control cannot send one parameter and follow another.

    A row names the parameter by id; its kind and its preset property name come from the
    engine's parameter table. Message thread only. */
class ParameterBindings
{
public:
    /** Radio buttons that together choose one value: button i stands for value i. The
        table puts a choice's buttons in a radio group of their own (the first choice of
        a table in group 1, the next in 2, ...). */
    struct Choice
    {
        juce::Array<juce::Button*> buttons;
        /** How a preset switches a button on: with a notification the owner's click
            handling runs, without one the buttons only move. */
        juce::NotificationType presetNotification = juce::dontSendNotification;
    };

    /** Sliders and the combo box follow a preset with an asynchronous change
        notification, so a moved control sends its value once more through its own
        handler; switches and step buttons follow it silently (the preset store has
        sent their values already). */
    using Control = std::variant<juce::Slider*, juce::ComboBox*, juce::Button*, ArpeggiatorButton*, Choice>;

    struct Binding
    {
        /** `scale`: the control shows the parameter's value times this (a percentage
            shows 100 for 1.0); the value sent is the control's value divided by it. */
        Binding (Control control, int parameterId, double scale = 1.0);

        Control control;
        int id;
        ParameterKind kind;
        juce::Identifier name;
        double scale;
    };

    /** Also gives every control its parameter's name as component ID, a choice's
        buttons the name followed by "." and their value. */
    ParameterBindings (Audio& audio, std::initializer_list<Binding> rows);

    /** The row of a control, or null. A choice's row is found from any of its buttons. */
    const Binding* find (const juce::Component* control) const;

    /** Gives a bound slider the range and the default of its parameter from the
        parameter table, both times the row's scale, with the control's own step; the
        default is set with an asynchronous notification, so a slider it moved sends it
        once the message loop runs. A double-click returns the slider to that default. */
    void setRangeAndDefault (juce::Slider& slider, double interval) const;

    /** The range a bound control shows: its parameter's range times the row's scale. */
    juce::Range<double> shownRange (const juce::Component* control) const;

    /** The default a bound control shows: its parameter's default times the row's scale. */
    double shownDefault (const juce::Component* control) const;

    /** Queues the control's current value as its parameter. Returns false, queueing
        nothing, for a control that is not in the table. */
    bool send (const juce::Component* control) const;
    void send (const Binding& binding) const;

    /** Converts a control's value as a row sends it: an integer by truncation toward
        zero, a float by rounding to single precision, a bool by non-zero. */
    static ParameterChange makeChange (const Binding& binding, double controlValue);

    using AppliedCallback = std::function<void (const Binding&, double shownValue)>;

    /** Sets every control of the table to what the preset reader gives its parameter
        (see PresetReader): a number held to the parameter's range, the default for a
        value that is missing or no number of its kind, so a control shows what the
        engine was sent. An invalid tree (no preset at all) changes nothing.
        `applied` hears of every row, after its control was set. */
    void applyPreset (const juce::ValueTree& preset, const AppliedCallback& applied = nullptr) const;

private:
    static void apply (const Binding& binding, double shown);
    static double controlValue (const Control& control);

    Audio& audio;
    std::vector<Binding> rows;
};
