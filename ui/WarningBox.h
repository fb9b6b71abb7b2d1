// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A warning message box whose message may run long (a list of preset files). The
    first paragraph is the box's message, beside the icon; the rest goes into a
    read-only text block under it that scrolls, lined up with the message so that it
    never runs under the icon. A plain AlertWindow keeps only the first 2048 characters
    of its message, and lays its text blocks out from a tenth of its width in, which is
    under its icon. */
class WarningBox : public juce::AlertWindow
{
public:
    WarningBox (const juce::String& title, const juce::String& message);
    ~WarningBox() override;

    /** Shows a box without waiting for it; it deletes itself once dismissed. */
    static void show (const juce::String& title, const juce::String& message);

    /** The text block holding the rest of the message; null when it had one paragraph. */
    const juce::TextEditor* getDetails() const noexcept;

    /** Where the box's message text starts: its edge gap and the room kept for the icon. */
    static constexpr int messageTextLeft = 10 + 80;

private:
    class Details;
    std::unique_ptr<Details> details;
};
