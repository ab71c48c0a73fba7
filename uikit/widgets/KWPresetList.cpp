/*
 * Creates the column's child components, places them in proportion to its size and draws the
 * panels behind them. The status line's visibility is shared state: setStatus changes it and then
 * calls resized, which shortens the list box to make room. Paint takes the name field's panel from
 * the bounds that resized has set.
 */
#include "uikit/widgets/KWPresetList.h"

#include "uikit/KWColours.h"
#include "uikit/KWDrawingHelpers.h"
#include "uikit/KWFonts.h"
#include "uikit/KWLayout.h"

KWPresetList::KWPresetList (const juce::String& captionText)
    : caption (captionText)
{
    nameEditor = std::make_unique<juce::TextEditor>();
    nameEditor->setColour (juce::TextEditor::backgroundColourId, KWColours::surface);
    nameEditor->setColour (juce::CaretComponent::caretColourId, KWColours::text);
    nameEditor->setJustification (juce::Justification::centredLeft);

    saveButton = std::make_unique<juce::TextButton> ("SAVE");
    saveButton->setLookAndFeel (this);

    presetListBox = std::make_unique<juce::ListBox>();
    presetListBox->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);

    captionLabel = std::make_unique<juce::Label> ("captionLabel", caption);
    captionLabel->setColour (juce::Label::textColourId, KWColours::text);
    captionLabel->setJustificationType (juce::Justification::centred);
    glow.setGlowProperties (3.0f, KWColours::white.withAlpha ((juce::uint8) 0x33));
    // The label keeps a plain pointer to glow, which is why the destructor has to detach it.
    captionLabel->setComponentEffect (&glow);

    statusLabel = std::make_unique<juce::Label> ("statusLabel");
    statusLabel->setColour (juce::Label::textColourId, KWColours::alert);
    statusLabel->setJustificationType (juce::Justification::centredLeft);
    statusLabel->setMinimumHorizontalScale (0.7f);
    // Added without being made visible: the status line stays hidden, and the list keeps its full
    // height, until setStatus gets a text.
    addChildComponent (*statusLabel);

    addAndMakeVisible (*nameEditor);
    addAndMakeVisible (*saveButton);
    addAndMakeVisible (*presetListBox);
    addAndMakeVisible (*captionLabel);
}

// Detaches before destroying. Left to themselves, members die in reverse order, so glow, declared
// last, would go before the caption label that points to it. The save button likewise lets go of
// this object as its look-and-feel first.
KWPresetList::~KWPresetList()
{
    saveButton->setLookAndFeel (nullptr);
    captionLabel->setComponentEffect (nullptr);
    statusLabel.reset();
    captionLabel.reset();
    presetListBox.reset();
    saveButton.reset();
    nameEditor.reset();
}

void KWPresetList::resized()
{
    const auto area = getLocalBounds();
    captionLabel->setBounds (KWLayout::proportional (area, 0.0f, 0.046f, 1.0f, 0.02f));
    nameEditor->setBounds (KWLayout::proportional (area, 0.0f, 0.088f, 1.0f, 0.055f));
    saveButton->setBounds (KWLayout::proportional (area, 0.0f, 0.153f, 1.0f, 0.055f));
    // The status line takes the list's last row while it shows.
    const auto statusHeight = statusLabel->isVisible() ? 0.04f : 0.0f;
    // The list runs from 0.2299 to 0.9883 of the height; with a status showing it ends at 0.9483,
    // just where the status line begins.
    presetListBox->setBounds (KWLayout::proportional (area, 0.0f, 0.2299f, 1.0f, 0.7584f - statusHeight));
    statusLabel->setBounds (KWLayout::proportional (area, 0.02f, 0.9883f - 0.04f, 0.96f, 0.04f));

    const auto H = (float) getHeight();
    // Changes the text already typed as well as what is typed next; setting only the font would
    // leave existing text at its old size.
    nameEditor->applyFontToAllText (fontBold (0.40f * (float) nameEditor->getHeight(), 0.1f));
    // Gives 24 at a height of 610. Below a height of 25 the product truncates to 0, and jmax keeps
    // the row at one pixel.
    presetListBox->setRowHeight (juce::jmax (1, (int) (0.04f * H)));
    captionLabel->setFont (fontBold (0.02f * H, 0.1f));
    statusLabel->setFont (fontBold (0.018f * H, 0.05f));
}

void KWPresetList::setStatus (const juce::String& text)
{
    // Skips the layout when neither text nor visibility would change, so repeating the same status
    // costs nothing.
    if (text == statusLabel->getText() && text.isNotEmpty() == statusLabel->isVisible())
        return;

    statusLabel->setText (text, juce::dontSendNotification);
    statusLabel->setVisible (text.isNotEmpty());
    // Has to follow setVisible, since resized reads the label's visibility to size the list.
    resized();
}

void KWPresetList::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.setColour (KWColours::surface);
    // The list box has a transparent background, so this panel shows through it. It spans 0.2182
    // to 0.9891 of the height, slightly beyond the list at both ends.
    g.fillRoundedRectangle (0.0f, 0.2182f * H, W, 0.7709f * H, 0.025f * W);
    g.fillRoundedRectangle (nameEditor->getBounds().toFloat(), 0.02f * W);
}

void KWPresetList::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool down)
{
    const auto bounds = button.getLocalBounds().toFloat();
    const auto h = bounds.getHeight();

    drawGradientOutline (g, bounds, 10, 3.0f);
    g.setColour (down ? KWColours::accent : KWColours::background);
    // Drawn after the frame and inset by 5 percent of the height, so the frame stays visible as a
    // rim: 2 pixels at a height of 40.
    g.fillRoundedRectangle (bounds.reduced (0.05f * h), 0.1f * h);
}

void KWPresetList::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (fontBold (0.35f * (float) button.getHeight(), 0.1f));
    g.setColour (KWColours::text);
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 1.0f);
}
