/*
 * Shows a rounded card with a single number field and a confirming button, and hands the typed
 * tempo to its owner through a callback. Return in the field presses the button, so both ways of
 * confirming pass the same range check. The layout and the font scale with the component's size.
 */
#include "panels/overlays/KWTempoDialog.h"

#include "processor/KWStandaloneServices.h"
#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"

namespace
{
constexpr int maximumLength = 13;
const juce::Colour fieldBackground { 0xff22203f };
const juce::Colour frameColour { 0xff3a386b };
const juce::Colour cardColour { 0xff272549 };
} // namespace

KWTempoDialog::KWTempoDialog()
{
    buttonLook.filledBackground = true;

    tempoEditor.setJustification (juce::Justification::centredTop);
    tempoEditor.setColour (juce::TextEditor::backgroundColourId, fieldBackground);
    tempoEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    tempoEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    tempoEditor.setColour (juce::TextEditor::textColourId, KWColours::text);
    tempoEditor.setColour (juce::TextEditor::highlightColourId, KWColours::textDim);
    tempoEditor.setColour (juce::CaretComponent::caretColourId, KWColours::text);
    // Signs, exponents and spaces cannot be typed, but a second dot can, which parseTempo has to
    // cope with. The editor owns the filter, because of the true.
    tempoEditor.setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (maximumLength, "0123456789."), true);
    tempoEditor.onReturnKey = [this]
    { onReturnKey(); };
    addAndMakeVisible (tempoEditor);

    setButton.setButtonText ("Set");
    setButton.setLookAndFeel (&buttonLook);
    setButton.onClick = [this]
    { onSetClicked(); };
    addAndMakeVisible (setButton);
}

KWTempoDialog::~KWTempoDialog()
{
    // The button holds only a plain pointer to buttonLook, so it lets go before the members are
    // destroyed.
    setButton.setLookAndFeel (nullptr);
}

double KWTempoDialog::parseTempo (const juce::String& text)
{
    return text.getDoubleValue();
}

void KWTempoDialog::onSetClicked()
{
    // Calling an empty std::function would throw.
    if (! onTempoSet)
        return;

    // An empty field, "0" or a tempo beyond the transport's range is refused here, so the
    // renderer never divides by it; the field keeps what was typed for the user to correct.
    const auto tempo = parseTempo (tempoEditor.getText());
    if (! KWStandaloneServices::isAcceptableTempo (tempo))
        return;

    onTempoSet (tempo);
}

void KWTempoDialog::onReturnKey()
{
    // The click is posted as a message, so onSetClicked runs after the editor's key handling has
    // returned.
    setButton.triggerClick();
}

void KWTempoDialog::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto corner = (float) (getWidth() * 4) * 0.01f;
    g.setColour (frameColour);
    g.fillRoundedRectangle (bounds, corner);
    g.setColour (cardColour);
    // What stays visible of the frame is a rim of 1% of the height: 2 pixels at a height of 200.
    g.fillRoundedRectangle (bounds.reduced (0.01f * bounds.getHeight()), corner);
}

void KWTempoDialog::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    tempoEditor.setBounds (juce::roundToInt (0.2f * W), juce::roundToInt (0.15f * H), juce::roundToInt (0.6f * W), juce::roundToInt (0.3f * H));

    const auto font = fontBold (0.53f * (float) tempoEditor.getHeight(), 0.1f);
    tempoEditor.applyFontToAllText (font);

    const auto border = tempoEditor.getBorder();
    // The justification centres only horizontally, so the top indent takes half the spare height:
    // a field of 60 with a font height of 32 and borders of 1 gives 13.
    const auto top = (int) (((float) tempoEditor.getHeight() - font.getHeight() - (float) border.getTop() - (float) border.getBottom()) / 2.0f);
    tempoEditor.setIndents (4, top); // lays out and repaints only when an indent changed

    setButton.setBounds (juce::roundToInt (0.2f * W), juce::roundToInt (0.57f * H), juce::roundToInt (0.6f * W), juce::roundToInt (0.26f * H));
}
