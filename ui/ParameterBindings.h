// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/ParameterChange.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <variant>
#include <vector>

class Audio;
class ArpeggiatorButton;

/** One section's table of controls and the parameters they stand for. A section's
    change handlers queue a control's value through it, its shouldUpdate() brings the
    controls in line with a selected preset through it, and a plug-in's editor shows the
    host's values and finds the controls through it, so all read the same rows and a
    control cannot send one parameter and follow another.

    A row names the parameter by id; its kind, its preset property name and a choice's
    labels come from the engine's parameter table. Message thread only. */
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

    /** What a table's controls do with their first values. */
    enum class Start
    {
        /** The program: each control shows its parameter's default, and a knob or the
            pattern box moved there from where its range left it sends it once the
            message loop runs (a level of 1/6 as 0.17, its step); a strip installs the
            voices of the waveshape it shows. */
        sendDefaults,
        /** A plug-in's editor, opened on a sound that plays already: the controls show
            the defaults and send nothing until they are moved; the owner shows the
            sound with show(). */
        quiet
    };

    /** Also gives every control its parameter's name as component ID, a choice's
        buttons the name followed by "." and their value. */
    ParameterBindings (Audio& audio, std::initializer_list<Binding> rows, Start start = Start::sendDefaults);

    Start getStart() const noexcept { return start; }

    /** The rows, in the order the section listed them. */
    const std::vector<Binding>& getRows() const noexcept { return rows; }

    /** The row of a control, or null. A choice's row is found from any of its buttons. */
    const Binding* find (const juce::Component* control) const;

    /** The row of a parameter, or null when no control of this table stands for it. */
    const Binding* findParameter (int parameterId) const;

    /** The components of a row: its control, or a choice's buttons. */
    static juce::Array<juce::Component*> componentsOf (const Binding& binding);

    /** Gives a bound slider the range and the default of its parameter from the
        parameter table, both times the row's scale, with the control's own step; the
        default is set with an asynchronous notification when the table starts by
        sending its defaults, so a slider it moved sends it once the message loop runs.
        A double-click returns the slider to that default. */
    void setRangeAndDefault (juce::Slider& slider, double interval) const;

    /** Gives the bound combo box one item per value of its parameter, labelled from the
        parameter table and with the value as its id, and selects the default, with an
        asynchronous notification when the table starts by sending its defaults. */
    void setItemsAndDefault (juce::ComboBox& box) const;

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

    using ShownCallback = std::function<void (const Binding&, double shownValue)>;

    /** `shown` hears of every row that applyPreset() or show() set, after its control
        was set, for what else the section shows from that value (what is enabled). A
        user's own change does not call it. */
    void onShown (ShownCallback shown) { whenShown = std::move (shown); }

    /** Sets every control of the table to what the preset reader gives its parameter
        (see PresetReader): a number held to the parameter's range, the default for a
        value that is missing or no number of its kind, so a control shows what the
        engine was sent. An invalid tree (no preset at all) changes nothing. */
    void applyPreset (const juce::ValueTree& preset) const;

    /** Moves the control of a parameter to `value` (in the parameter's units) without
        any notification, so nothing is sent; a slider the user holds stays where the
        user has it. Returns false for a parameter this table has no control for. */
    bool show (int parameterId, double value) const;

    /** The value a parameter's control shows, in the parameter's units; nothing for a
        parameter this table has no control for, or a choice with no button lit. */
    std::optional<double> shownValue (int parameterId) const;

private:
    enum class Notify { asPreset, never };

    void apply (const Binding& binding, double shown, Notify notify) const;
    static double controlValue (const Control& control);
    juce::NotificationType firstValueNotification() const noexcept;

    Audio& audio;
    std::vector<Binding> rows;
    Start start;
    ShownCallback whenShown;
};
