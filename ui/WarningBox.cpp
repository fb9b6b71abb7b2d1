// SPDX-License-Identifier: GPL-3.0-or-later
#include "WarningBox.h"

#include <cmath>

namespace
{
    constexpr int scrollBarRoom = 24;
    constexpr int maxDetailLines = 20;

    int widestLine (const juce::String& text, const juce::Font& font)
    {
        int widest = 0;

        for (const auto& line : juce::StringArray::fromLines (text))
            widest = juce::jmax (widest, font.getStringWidth (line));

        return widest;
    }

    int heightOf (const juce::String& text, const juce::Font& font, int width)
    {
        juce::AttributedString attributed;
        attributed.append (text, font);

        juce::TextLayout layout;
        layout.createLayout (attributed, (float) width);
        return (int) std::ceil (layout.getHeight());
    }
}

/** The text block, as a custom component of the box: the box places it a tenth of its
    width in from the left, and it moves its text on to the box's text column. */
class WarningBox::Details : public juce::Component
{
public:
    Details (const juce::String& text, const juce::Font& font)
    {
        // Dressed as the box's own text blocks: no frame, no caret, the box's colours.
        textBlock.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        textBlock.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        textBlock.setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
        textBlock.setReadOnly (true);
        textBlock.setMultiLine (true, true);
        textBlock.setCaretVisible (false);
        textBlock.setScrollbarsShown (true);
        textBlock.setWantsKeyboardFocus (false);
        textBlock.setFont (font);
        textBlock.setText (text, false);
        addAndMakeVisible (textBlock);

        // The box makes itself at least a quarter wider than its custom components and
        // at most 70 % of the screen wide, so this width stays inside it; starting at the
        // text column at worst, the longest line still shows whole.
        const auto* screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        const int screenWidth = screen != nullptr ? screen->userArea.getWidth() : 1280;
        const int width = juce::jmin (widestLine (text, font) + scrollBarRoom + messageTextLeft, screenWidth * 56 / 100);

        const int lineHeight = (int) std::ceil (font.getHeight());
        const int textHeight = heightOf (text, font, width - messageTextLeft - scrollBarRoom) + lineHeight;
        setSize (width, juce::jmin (textHeight, maxDetailLines * lineHeight));
    }

    void resized() override { layOut(); }
    void moved() override { layOut(); }

    juce::TextEditor textBlock;

private:
    void layOut()
    {
        const int inset = juce::jlimit (0, getWidth(), messageTextLeft - getX());
        textBlock.setBounds (getLocalBounds().withTrimmedLeft (inset));
    }
};

WarningBox::WarningBox (const juce::String& title, const juce::String& message)
    : juce::AlertWindow (title, message.upToFirstOccurrenceOf ("\n\n", false, false), juce::MessageBoxIconType::WarningIcon)
{
    if (const auto rest = message.fromFirstOccurrenceOf ("\n\n", false, false); rest.isNotEmpty())
    {
        details = std::make_unique<Details> (rest, getLookAndFeel().getAlertWindowMessageFont());
        addCustomComponent (details.get());
    }

    addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
}

WarningBox::~WarningBox()
{
    // The box does not own its custom components.
    if (details != nullptr)
        removeCustomComponent (0);
}

void WarningBox::show (const juce::String& title, const juce::String& message)
{
    (new WarningBox (title, message))->enterModalState (true, nullptr, true);
}

const juce::TextEditor* WarningBox::getDetails() const noexcept
{
    return details != nullptr ? &details->textBlock : nullptr;
}
