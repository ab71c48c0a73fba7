/*
 * Ties the header bar's controls to the model: clicks write flags or run operations, and the bound
 * callbacks set the toggles from those flags. The tempo travels two ways. A slider gesture records
 * one undo step, then sends each value to the transport and silently to bpm; a notified change of
 * bpm arrives in tempoChanged, which moves the slider and the display. The fine switch decides
 * both the slider's range and the text format, so the two are refreshed together when it flips.
 */
#include "editor/KWHeaderPanel.h"

#include "processor/KWManager.h"
#include "processor/KWStandaloneServices.h"
#include "uikit/KWColours.h"
#include "uikit/KWIcons.h"
#include "uikit/KWLayout.h"

#include <cmath>

namespace
{
using KWWriteFlags::notifyOnly;
constexpr double lowestBpm = KWStandaloneServices::minimumBpm;
constexpr double highestBpm = KWStandaloneServices::maximumBpm;
// The tempo at the middle of the coarse slider: 20 to 200 takes the left half of the travel, 200
// to 999 the right.
constexpr double coarseMidPoint = 200.0;
constexpr double fineSpan = 5.0;
// Finer than the two decimals shown, so neighbouring slider steps can share one text.
constexpr double fineInterval = 0.001;

std::unique_ptr<juce::DrawableButton> makeDrawableButton (const juce::String& name)
{
    return std::make_unique<juce::DrawableButton> (name, juce::DrawableButton::ImageFitted);
}

void makeOverlayToggle (juce::DrawableButton& button, const juce::Drawable* off, const juce::Drawable* on)
{
    button.setClickingTogglesState (true);
    button.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    button.setImages (off, nullptr, nullptr, nullptr, on);
}
} // namespace

KWHeaderPanel::KWHeaderPanel (KWManager& managerToUse)
    : manager (managerToUse)
    , standalone (KWStandaloneServices::isStandaloneProgram())
    , logo (makeDrawableButton ("Logo"))
    , reset (std::make_unique<juce::TextButton> ("Reset"))
    , tempoIcon (makeDrawableButton ("Tempo"))
    , tempoSlider (std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox))
    , tempoValue (std::make_unique<juce::TextButton> ("999.00"))
    , fineSwitch (std::make_unique<juce::TextButton> ("F"))
    , undo (makeDrawableButton ("Undo"))
    , panic (std::make_unique<juce::TextButton> ("Panic"))
    , edit (makeDrawableButton ("Edit"))
    , settings (makeDrawableButton ("Settings"))
    , collapse (makeDrawableButton ("Collapse"))
{
    logo->setImages (iconLogo());
    reset->setLookAndFeel (&buttonLookAndFeel);
    tempoIcon->setImages (iconTempo());
    tempoSlider->setLookAndFeel (&sliderLookAndFeel);
    // The range has to be in place before bpm is bound below, or the slider would clamp the first
    // tempo to its default range.
    setCoarseRange();
    tempoValue->setLookAndFeel (&valueLookAndFeel);
    tempoValue->addListener (this);

    fineSwitch->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    fineSwitch->setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    fineSwitch->setClickingTogglesState (true);

    // The null second image keeps the normal icon while the mouse hovers; the third one shows
    // while the button is pressed.
    undo->setImages (iconUndo (false), nullptr, iconUndo (true));
    undo->setEdgeIndent (10);
    undo->setLookAndFeel (&buttonLookAndFeel);
    panic->setLookAndFeel (&buttonLookAndFeel);

    makeOverlayToggle (*edit, iconPresetManager (false), iconPresetManager (true));
    makeOverlayToggle (*settings, iconSettings (false), iconSettings (true));
    makeOverlayToggle (*collapse, iconResize (false), iconResize (true));

    // The fine switch is missing here because only the standalone program shows it. It is created
    // in the plug-ins as well, since showTempo and tempoChanged read its toggle state, which then
    // stays off.
    for (auto* c : std::initializer_list<juce::Component*> { logo.get(), reset.get(), tempoIcon.get(), tempoSlider.get(), tempoValue.get(), undo.get(), panic.get(), edit.get(), settings.get(), collapse.get() })
        addAndMakeVisible (c);

    // The plug-ins' tempo is the host's: it can only be shown there.
    if (standalone)
        addAndMakeVisible (*fineSwitch);
    else
        tempoSlider->setEnabled (false);

    // The tempo value button is absent because it got its listener above; the tempo icon has none
    // and is only a picture.
    for (auto* b : std::initializer_list<juce::Button*> { logo.get(), reset.get(), fineSwitch.get(), undo.get(), panic.get(), edit.get(), settings.get(), collapse.get() })
        b->addListener (this);
    tempoSlider->addListener (this);

    // dontSendNotification keeps a change of the flag from coming back as a click that writes the
    // flag again.
    manager.presetsVisible.bind (this, [this] (bool shown)
                                 { edit->setToggleState (shown, juce::dontSendNotification); });
    manager.settingsVisible.bind (this, [this] (bool shown)
                                  { settings->setToggleState (shown, juce::dontSendNotification); });
    manager.collapsed.bind (this, [this] (bool isCollapsed)
                            { collapse->setToggleState (isCollapsed, juce::dontSendNotification); });
    manager.renderer.bpm.bind (this, &KWHeaderPanel::tempoChanged);
}

KWHeaderPanel::~KWHeaderPanel()
{
    // The controls go before the look-and-feels they use; the KWListener base then leaves the model.
    collapse.reset();
    settings.reset();
    edit.reset();
    panic.reset();
    undo.reset();
    fineSwitch.reset();
    tempoValue.reset();
    tempoSlider.reset();
    tempoIcon.reset();
    reset.reset();
    logo.reset();
}

void KWHeaderPanel::paint (juce::Graphics& g)
{
    g.fillAll (KWColours::panelBackground);
}

void KWHeaderPanel::resized()
{
    const auto area = getLocalBounds();
    logo->setBounds (KWLayout::proportional (area, 0.024f, 0.0f, 0.1572f, 1.0f));
    reset->setBounds (KWLayout::proportional (area, 0.305f, 0.265f, 0.036f, 0.475f));
    tempoIcon->setBounds (KWLayout::proportional (area, 0.38f, 0.295f, 0.027f, 0.395f));
    // On a bar 1000 wide the slider runs from about 415 to 539 and the value display starts at
    // 545.
    tempoSlider->setBounds (KWLayout::proportional (area, 0.415f, 0.282f, 0.124f, 0.423f));
    tempoValue->setBounds (KWLayout::proportional (area, 0.545f, 0.0f, 0.072f, 1.0f));
    fineSwitch->setBounds (KWLayout::proportional (area, 0.624f, 0.2f, 0.02f, 0.6f));
    undo->setBounds (KWLayout::proportional (area, 0.675f, 0.265f, 0.065f, 0.455f));
    panic->setBounds (KWLayout::proportional (area, 0.75f, 0.265f, 0.065f, 0.455f));
    edit->setBounds (KWLayout::proportional (area, 0.87f, 0.33f, 0.02f, 0.34f));
    settings->setBounds (KWLayout::proportional (area, 0.91f, 0.33f, 0.02f, 0.34f));
    collapse->setBounds (KWLayout::proportional (area, 0.95f, 0.33f, 0.02f, 0.34f));

    // Replaces the constructor's fixed indent with a fifth of the bar's height: a bar 64 high
    // gives 12, cut down from 12.8.
    undo->setEdgeIndent ((int) ((float) getHeight() * 0.2f));
    undo->repaint();
    undo->resized();
}

void KWHeaderPanel::buttonClicked (juce::Button* button)
{
    if (button == logo.get())
    {
        // The logo does not toggle by itself, so the new value is the opposite of the flag.
        manager.infoVisible.setValue (! manager.infoVisible.getValue(), notifyOnly);
    }
    else if (button == reset.get())
    {
        manager.resetAll();
        followTempoWithTransport();
    }
    else if (button == tempoValue.get())
    {
        // This only opens the dialog; a click while it is already open writes nothing.
        if (standalone && ! manager.tempoDialogVisible.getValue())
            manager.tempoDialogVisible.setValue (true, notifyOnly);
    }
    else if (button == fineSwitch.get())
    {
        // Read from the model before the range changes, because a new range can snap the slider's
        // own value: going back to coarse at 120.5 moves the slider to a whole step while bpm
        // keeps 120.5.
        const auto bpm = manager.renderer.bpm.getValue();

        if (fineSwitch->getToggleState())
            setFineRange (bpm);
        else
            setCoarseRange();

        showTempo (bpm);
        tempoSlider->repaint();
    }
    else if (button == undo.get())
    {
        manager.undoManager.undo();
        followTempoWithTransport();
    }
    else if (button == panic.get())
    {
        manager.renderer.requestAllNotesOff();
    }
    else if (button == collapse.get())
    {
        // A toggling button flips its state before it calls its listeners, so the state read here
        // is already the wanted one. The two branches below rely on this too.
        manager.collapsed.setValue (collapse->getToggleState(), notifyOnly);
    }
    else if (button == settings.get())
    {
        manager.settingsVisible.setValue (settings->getToggleState(), notifyOnly);
    }
    else if (button == edit.get())
    {
        manager.presetsVisible.setValue (edit->getToggleState(), notifyOnly);
    }
}

// The value changes that follow write bpm without undo, so this step is what makes a drag
// undoable.
void KWHeaderPanel::sliderDragStarted (juce::Slider* slider)
{
    if (slider != tempoSlider.get())
        return;

    // A step of its own, outside any transaction: the whole gesture is undone at once.
    manager.undoManager.addAction (manager.renderer.bpm, manager.renderer.bpm.getValue());
}

void KWHeaderPanel::sliderValueChanged (juce::Slider* slider)
{
    if (slider != tempoSlider.get())
        return;

    const auto v = tempoSlider->getValue();

    // The slider's range keeps v within 20..999; anything else never reaches the renderer.
    if (! KWStandaloneServices::isAcceptableTempo (v))
        return;

    // Only the standalone transport is moved: tempo and rescaled position as one pair, in double
    // and 64-bit arithmetic.
    if (auto* services = manager.getStandaloneServices())
        services->moveTransportTempo (v);

    // The flags are 0 so that tempoChanged does not run during the drag; in fine mode it would
    // centre the range anew under the moving pointer.
    if (manager.renderer.bpm.getValue() != v)
        manager.renderer.bpm.setValue (v, 0);

    // The silent write above brings no tempoChanged, so the display is updated directly.
    showTempo (v);
}

void KWHeaderPanel::tempoChanged (double bpm)
{
    // The range moves before the value is set: with a fine range of 115 to 125, a new tempo of 140
    // would otherwise be clamped to 125.
    if (fineSwitch->getToggleState())
        setFineRange (bpm);

    showTempo (bpm);
    tempoSlider->setValue (bpm, juce::dontSendNotification);
}

juce::String KWHeaderPanel::tempoText (double bpm, bool fine)
{
    if (fine)
        return juce::String (bpm, 2);

    // Cuts the fraction off, while fine mode rounds to two decimals: 119.996 reads 119 here and
    // 120.00 there.
    return juce::String ((juce::int64) std::trunc (bpm));
}

void KWHeaderPanel::setCoarseRange()
{
    // Steps of 1 counted from 20 make coarse dragging land on whole tempos.
    juce::NormalisableRange<double> range (lowestBpm, highestBpm, 1.0);
    range.setSkewForCentre (coarseMidPoint);
    tempoSlider->setNormalisableRange (range);
}

void KWHeaderPanel::setFineRange (double bpm)
{
    // Each end is clamped on its own: 120 gives 115 to 125, 22 gives 20 to 27 and 998 gives 993 to
    // 999.
    const auto low = juce::jmax (lowestBpm, juce::jmin (highestBpm, bpm - fineSpan));
    const auto high = juce::jmax (lowestBpm, juce::jmin (highestBpm, bpm + fineSpan));

    // A tempo far outside the limits collapses both ends: 10 gives 20 and 20. The slider then
    // keeps its previous range, since a range needs its end above its start.
    if (high > low)
        tempoSlider->setNormalisableRange ({ low, high, fineInterval });
}

void KWHeaderPanel::followTempoWithTransport()
{
    // The standalone renderer takes its tempo from the play head at every block: a tempo restored
    // by undo or reset must reach the play head too, or the next block would bring the old one back.
    if (auto* services = manager.getStandaloneServices())
        services->moveTransportTempo (manager.renderer.bpm.getValue());
}

void KWHeaderPanel::showTempo (double bpm)
{
    const auto text = tempoText (bpm, fineSwitch->getToggleState());

    // In coarse mode 120.1 and 120.9 both read 120, and the button is then left alone.
    if (tempoValue->getButtonText() != text)
        tempoValue->setButtonText (text);
}
