/*
 * Shows one of three editors for the chord mode that the dice model's adapter holds, with three
 * caption buttons lying over them. A click does not light its button directly: buttonClicked works
 * out the new mode and writes it to the adapter, and the binding made in connectModel brings the
 * change back through onChordModeChanged to showChordMode, which sets lights and visibility
 * together. A mode changed elsewhere in the model takes the same path. The shadow drawn by paint
 * depends on which editor is visible, so each mode change ends in a repaint.
 */
#include "panels/chord/KWArpTimeEditor.h"

#include "engine/KWDiceModel.h"
#include "panels/chord/KWArpEditor.h"
#include "panels/chord/KWSyncTimingEditor.h"
#include "panels/chord/KWTimingEditor.h"
#include "uikit/KWColours.h"
#include "uikit/KWDrawingHelpers.h"
#include "uikit/KWFonts.h"
#include "uikit/lookandfeel/KWDefaultLAF.h"

namespace
{
using KWWriteFlags::notifyOnly;
} // namespace

/** A chord-mode button: its caption alone, accent while off and bright with a faint glow while
    on; no face in any state. The button is its own look-and-feel.
*/
class KWArpTimeButton : public juce::TextButton,
                        public KWDefaultLAF
{
public:
    explicit KWArpTimeButton (const juce::String& caption)
        : juce::TextButton (caption)
    {
        // Both bases are complete by the time this body runs, so the object can hand itself out as
        // a look-and-feel here.
        setLookAndFeel (this);
    }

    ~KWArpTimeButton() override
    {
        // The glow is a member and dies before the button base, which would otherwise still point
        // to it.
        setComponentEffect (nullptr);
        // The look-and-feel part dies after the button part: the button lets go of it first.
        setLookAndFeel (nullptr);
    }

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}

    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool) override
    {
        const auto on = button.getToggleState();
        const auto h = (float) button.getHeight();

        g.setColour (on ? KWColours::text : KWColours::accent);
        g.setFont (fontBold (0.85f * h, 0.1f));
        g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 1.0f);

        // JUCE applies a component effect after the component has painted, so properties set here
        // already hold for this pass. Alpha 0x33 is 51 of 255, or 20 percent; while off the alpha
        // is 0, which hides the glow although the effect stays attached.
        glow.setGlowProperties (3.0f, KWColours::white.withAlpha ((juce::uint8) (on ? 0x33 : 0)), { 0, 0 });

        if (button.getComponentEffect() != &glow)
        {
            // The first paint began without the effect, hence the request for another pass; the
            // test above keeps later paints from asking again.
            button.setComponentEffect (&glow);
            button.repaint();
        }
    }

private:
    juce::GlowEffect glow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWArpTimeButton)
};

//==================================================================================================
KWArpTimeEditor::KWArpTimeEditor (KWDiceModel& diceModel)
    : dice (diceModel)
    , arpButton (std::make_unique<KWArpTimeButton> ("ARP"))
    , timeButton (std::make_unique<KWArpTimeButton> ("TIME"))
    , syncButton (std::make_unique<KWArpTimeButton> ("SYNC"))
    , arpEditor (std::make_unique<KWArpEditor> (diceModel))
    , timingEditor (std::make_unique<KWTimingEditor> (diceModel))
    , syncTimingEditor (std::make_unique<KWSyncTimingEditor> (diceModel))
{
    for (auto* b : { arpButton.get(), timeButton.get(), syncButton.get() })
        b->addListener (this);

    addAndMakeVisible (*arpEditor);
    addAndMakeVisible (*timingEditor);
    addAndMakeVisible (*syncTimingEditor);

    // The buttons lie over the editors.
    for (auto* b : { arpButton.get(), timeButton.get(), syncButton.get() })
        addAndMakeVisible (*b);

    // Comes last, because showChordMode dereferences all three buttons and all three editors.
    connectModel();
}

// Defaulted here, where the editor types are complete: the header only forward-declares them, and
// unique_ptr needs the full type to delete.
KWArpTimeEditor::~KWArpTimeEditor() = default;

juce::TextButton& KWArpTimeEditor::getArpButton() noexcept { return *arpButton; }
juce::TextButton& KWArpTimeEditor::getTimeButton() noexcept { return *timeButton; }
juce::TextButton& KWArpTimeEditor::getSyncButton() noexcept { return *syncButton; }

void KWArpTimeEditor::connectModel()
{
    // The cast makes the enumerators' values part of the contract: they have to match the 0, 1 and
    // 2 that showChordMode tests.
    dice.adapter.chordMode.bind (this, [this] (KWChordMode mode)
                                 { onChordModeChanged ((int) mode); });
}

void KWArpTimeEditor::onChordModeChanged (int mode)
{
    showChordMode (mode);
}

void KWArpTimeEditor::showChordMode (int mode)
{
    // No notification, since JUCE would deliver it to buttonClicked like a click and the mode
    // would be written once more.
    arpButton->setToggleState (mode == 0, juce::dontSendNotification);
    timeButton->setToggleState (mode == 1 || mode == 2, juce::dontSendNotification);
    syncButton->setToggleState (mode == 2, juce::dontSendNotification);

    // For modes 0 to 2 exactly one editor is visible; any other number hides all three.
    arpEditor->setVisible (mode == 0);
    timingEditor->setVisible (mode == 1);
    syncTimingEditor->setVisible (mode == 2);

    // The shadow follows the arpeggiator editor's visibility.
    repaint();
}

void KWArpTimeEditor::buttonClicked (juce::Button* button)
{
    auto& adapter = dice.adapter;
    // Read before the write, because "SYNC" toggles on it: from arp or time it selects sync, from
    // sync it falls back to time. "TIME" clicked in sync mode gives time as well.
    const auto current = adapter.chordMode.getValue();

    KWChordMode mode;

    if (button == arpButton.get())
        mode = KWChordMode::arp;
    else if (button == timeButton.get())
        mode = KWChordMode::time;
    else if (button == syncButton.get())
        mode = current == KWChordMode::sync ? KWChordMode::time : KWChordMode::sync;
    else
        return;

    // Taken while the adapter still holds the old mode, as the write below passes only notifyOnly.
    adapter.snapshotForUndo();
    adapter.chordMode.setValue (mode, notifyOnly);

    // Unless a step is edited, the generated sequence follows the edited chord's mode.
    if (adapter.getSelectionKind() != KWChordConfigurationAdapter::stepKind)
        dice.setSequenceChordMode (mode);
}

void KWArpTimeEditor::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    row.flexWrap = juce::FlexBox::Wrap::noWrap;
    row.justifyContent = juce::FlexBox::JustifyContent::flexEnd;
    row.alignItems = juce::FlexBox::AlignItems::stretch;
    row.items.add (juce::FlexItem (*arpButton).withWidth (0.13f * W).withHeight (0.08f * H));
    row.items.add (juce::FlexItem (*timeButton).withWidth (0.14f * W).withHeight (0.08f * H));
    row.items.add (juce::FlexItem (*syncButton).withWidth (0.14f * W).withHeight (0.08f * H));
    // The items are packed against the row's right end at 0.905 W. With W = 400 that is 362, and
    // the widths 52, 56 and 56 put "ARP" at 198, "TIME" at 250 and "SYNC" at 306.
    row.performLayout (juce::Rectangle<float> (0.0f, 0.07f * H, juce::jmax (0.0f, 0.905f * W), 0.08f * H));

    arpEditor->setBounds (0, 0, juce::roundToInt (0.955f * W), juce::roundToInt (H));
    timingEditor->setBounds (0, 0, juce::roundToInt (0.955f * W), juce::roundToInt (H));
    syncTimingEditor->setBounds (0, 0, juce::roundToInt (W), juce::roundToInt (H));
}

void KWArpTimeEditor::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto x = (arpEditor->isVisible() ? 0.692f : 0.819f) * W;
    // Twice an inset comes off each dimension, which leaves 0.11 W by 0.018 H: a 400 by 200 editor
    // gets a strip of 44 by 3.6.
    const juce::Rectangle<float> area (x, 0.074f * H, juce::jmax (0.0f, W - 2.0f * 0.445f * W), juce::jmax (0.0f, H - 2.0f * 0.491f * H));
    drawRoundedShadow (g, area, { 0.0f, 0.0f, W, H }, 0.3f, 16.0f, true);
}
