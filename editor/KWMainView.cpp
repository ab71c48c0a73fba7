/*
 * Lays out the editor's panels in fractions of the view and keeps track of one open overlay in
 * openKind. Each overlay follows a flag of the model: a change of the flag reaches showOverlay,
 * which closes what is open and slides the panel between its open and parked rectangles.
 * closeOverlay goes the other way and clears the flag, whose listener then slides the panel out.
 * Parked panels stay visible components, hidden by position and child order alone. File drags and
 * the tempo dialog work through the same flags.
 */
#include "editor/KWMainView.h"

#include "editor/KWHeaderPanel.h"
#include "panels/chord/KWChordEditorPanel.h"
#include "panels/chord/KWKeyboardPanel.h"
#include "panels/chord/KWPadsPanel.h"
#include "panels/overlays/KWInfoPanel.h"
#include "panels/overlays/KWNotePresetsPanel.h"
#include "panels/overlays/KWPresetsPanel.h"
#include "panels/overlays/KWRecognizerPanel.h"
#include "panels/overlays/KWRhythmicPresetsPanel.h"
#include "panels/overlays/KWSettingsPanel.h"
#include "panels/overlays/KWTempoDialog.h"
#include "panels/sequencer/KWSequencerMask.h"
#include "panels/sequencer/KWSequencerPanel.h"
#include "processor/KWManager.h"
#include "processor/KWStandaloneServices.h"
#include "uikit/KWColours.h"
#include "uikit/KWDrawingHelpers.h"
#include "uikit/KWLayout.h"
#include "uikit/KWPopupParent.h"
#include "uikit/lookandfeel/KWDefaultLAF.h"

namespace
{
using KWWriteFlags::notifyAndUndo;
using KWWriteFlags::notifyOnly;
constexpr int slideMilliseconds = 150;

// Fractions of the view: x and w of its width, y and h of its height. An x of 0.6 in a view 1000
// wide is 600.
struct Proportions
{
    float x, y, w, h;
};

/** How an overlay slides; the two presets overlays take their rectangles from the lower-area rule. */
struct OverlaySlide
{
    // The parked rectangle lies outside the view or behind the header. The tempo dialog's runs
    // from -0.04 to 0.09 of the height, and the header covers 0.0085 to 0.0918, so the dialog
    // slides out from under it.
    Proportions open, parked;
    // With a snapshot the animator moves a picture of the panel instead of the panel itself.
    // usesMaskButton lays a button over the whole view, so that a click beside the overlay closes
    // it.
    bool snapshotOpening, snapshotClosing, usesMaskButton;
    int delayedRepaintMilliseconds;
};

/** By KWMainView::OverlayKind. */
const std::array<OverlaySlide, KWMainView::rhythmicPresetsOverlay + 1> overlaySlides { {
    {}, // noOverlay
    { { 0.6f, 0.1009f, 0.395f, 0.8893f }, { 1.0f, 0.1009f, 0.395f, 0.8893f }, true, true, true, 200 }, // settingsOverlay
    { { 0.0f, 0.1059f, 1.0f, 0.9f }, { 1.0f, 0.1059f, 1.0f, 0.9f }, false, true, false, 0 }, // presetsOverlay
    { { 0.0f, 0.09f, 1.0f, 0.92f }, { 0.0f, 0.09f - 0.92f, 1.0f, 0.92f }, true, true, true, 0 }, // infoOverlay
    { { 0.0f, 0.1059f, 1.0f, 0.9f }, { -1.0f, 0.1059f, 1.0f, 0.9f }, true, true, false, 0 }, // recognizerOverlay
    { { 0.4f, 0.1f, 0.2f, 0.13f }, { 0.4f, 0.09f - 0.13f, 0.2f, 0.13f }, false, false, true, 150 }, // tempoDialogOverlay
    { {}, {}, true, true, false, 0 }, // notePresetsOverlay
    { {}, {}, true, true, false, 0 }, // rhythmicPresetsOverlay
} };

/** The note- and rhythmic-presets overlays, placed by the lower-area rule. */
bool isLowerAreaOverlay (int kind) noexcept
{
    return kind == KWMainView::notePresetsOverlay || kind == KWMainView::rhythmicPresetsOverlay;
}

// Relies on settingsOverlay being the first overlay kind and rhythmicPresetsOverlay the last; the
// loops over all overlays in this class rely on the same order.
bool isOverlay (int kind) noexcept
{
    return kind >= KWMainView::settingsOverlay && kind <= KWMainView::rhythmicPresetsOverlay;
}

juce::ComponentAnimator& animator()
{
    return juce::Desktop::getInstance().getAnimator();
}
} // namespace

KWMainView::KWMainView (KWManager& managerToUse)
    : manager (managerToUse)
    , lookAndFeel (KWDefaultLAF::acquireProcessDefault())
    , header (std::make_unique<KWHeaderPanel> (manager))
    , chordEditor (std::make_unique<KWChordEditorPanel> (manager))
    , sequencerPanel (std::make_unique<KWSequencerPanel> (manager))
    , padsPanel (std::make_unique<KWPadsPanel> (manager))
    , keyboardPanel (std::make_unique<KWKeyboardPanel> (manager))
    , presetsPanel (std::make_unique<KWPresetsPanel> (manager))
    , infoPanel (std::make_unique<KWInfoPanel>())
    , settingsPanel (std::make_unique<KWSettingsPanel> (manager))
    , recognizerPanel (std::make_unique<KWRecognizerPanel> (manager))
    , tempoDialog (std::make_unique<KWTempoDialog>())
    , notePresetsPanel (std::make_unique<KWNotePresetsPanel> (manager))
    , rhythmicPresetsPanel (std::make_unique<KWRhythmicPresetsPanel> (manager))
{
    // The combo boxes' popups open inside the main view, not as windows of their own.
    KWPopupParent::mark (*this);

    // These three never reopen in a new editor; the other four do, through their bindings.
    manager.presetsVisible.setValue (false, notifyOnly);
    // Written before this view connects to the three flags, so its own show methods do not run for
    // these writes.
    manager.infoVisible.setValue (false, notifyOnly);
    manager.settingsVisible.setValue (false, notifyOnly);

    infoPanel->getCloseArea().addListener (this);
    settingsPanel->getCloseButton().addListener (this);
    maskButton.addListener (this);

    // The order of these calls is the stacking order. The settings, info and tempo panels come
    // after the mask button and so stay clickable above it. The header comes after the panels that
    // slide out from behind it, and the recognizer lies on top of everything.
    addAndMakeVisible (*chordEditor);
    addAndMakeVisible (*sequencerPanel);
    addChildComponent (*padsPanel);
    addAndMakeVisible (*keyboardPanel);
    addAndMakeVisible (*notePresetsPanel);
    addAndMakeVisible (*rhythmicPresetsPanel);
    addChildComponent (maskButton);
    addAndMakeVisible (*presetsPanel);
    addAndMakeVisible (*infoPanel);
    addAndMakeVisible (*settingsPanel);
    addAndMakeVisible (*tempoDialog);
    addAndMakeVisible (*header);
    addAndMakeVisible (maskComponent);
    addAndMakeVisible (*recognizerPanel);

    manager.padsVisible.bind (this, [this] (bool padsVisible)
                              {
        // The two panels share nearly the same strip of the view, so exactly one of them is
        // visible at a time.
        sequencerPanel->setVisible (! padsVisible);
        padsPanel->setVisible (padsVisible);
        resized(); });

    // These flags have just been set to false, so connecting is enough: there is no open state to
    // restore, and the layout parks the panels.
    manager.presetsVisible.connect (this, &KWMainView::showPresetsPanel);
    manager.infoVisible.connect (this, &KWMainView::showInfoPanel);
    manager.settingsVisible.connect (this, &KWMainView::showSettingsPanel);
    manager.recognizerVisible.bind (this, &KWMainView::showRecognizerPanel);
    manager.tempoDialogVisible.bind (this, &KWMainView::showTempoDialog);
    tempoDialog->onTempoSet = [this] (double tempo)
    { onTempoEntered (tempo); };
    manager.notePresetsVisible.bind (this, &KWMainView::showNotePresetsPanel);
    manager.rhythmicPresetsVisible.bind (this, &KWMainView::showRhythmicPresetsPanel);
    // Bound after the overlay flags, so openKind already tells whether a lower-area overlay has to
    // give way to the pads.
    manager.padsVisible.bind (this, &KWMainView::onPadsVisibleForKeyboard);
    manager.sequencer.enabled.bind (this, &KWMainView::onSequencerEnabledChanged);

    // The bindings above ran with this still false and only placed their panels; from now on
    // showOverlay may animate.
    built = true;
}

KWMainView::~KWMainView()
{
    // A slide still running would keep its snapshot image, a child of this view, until it ends.
    for (int kind = settingsOverlay; kind <= rhythmicPresetsOverlay; ++kind)
        animator().cancelAnimation (getOverlayPanel (kind), false);

    // The callback captures this view, so it is cut before the panels are taken down.
    tempoDialog->onTempoSet = nullptr;

    // The panels go in reverse order of construction; the look-and-feel, declared first, after
    // them; then the KWListener base leaves every value.
    rhythmicPresetsPanel.reset();
    notePresetsPanel.reset();
    tempoDialog.reset();
    recognizerPanel.reset();
    settingsPanel.reset();
    infoPanel.reset();
    presetsPanel.reset();
    keyboardPanel.reset();
    padsPanel.reset();
    sequencerPanel.reset();
    chordEditor.reset();
    header.reset();
    unbindAll();
}

// Returns null for noOverlay and for values outside the enumeration. The callers here use the
// result unchecked and therefore pass overlay kinds only.
juce::Component* KWMainView::getOverlayPanel (int kind) const
{
    switch (kind)
    {
        case settingsOverlay:
            return settingsPanel.get();
        case presetsOverlay:
            return presetsPanel.get();
        case infoOverlay:
            return infoPanel.get();
        case recognizerOverlay:
            return recognizerPanel.get();
        case tempoDialogOverlay:
            return tempoDialog.get();
        case notePresetsOverlay:
            return notePresetsPanel.get();
        case rhythmicPresetsOverlay:
            return rhythmicPresetsPanel.get();
        default:
            return nullptr;
    }
}

// A new overlay kind needs a case here, in getOverlayPanel and in clearFlagOf, and a row in
// overlaySlides at its own index.
bool KWMainView::flagOf (int kind) const
{
    switch (kind)
    {
        case settingsOverlay:
            return manager.settingsVisible.getValue();
        case presetsOverlay:
            return manager.presetsVisible.getValue();
        case infoOverlay:
            return manager.infoVisible.getValue();
        case recognizerOverlay:
            return manager.recognizerVisible.getValue();
        case tempoDialogOverlay:
            return manager.tempoDialogVisible.getValue();
        case notePresetsOverlay:
            return manager.notePresetsVisible.getValue();
        case rhythmicPresetsOverlay:
            return manager.rhythmicPresetsVisible.getValue();
        default:
            return false;
    }
}

// Notifies without undo: closing an overlay is not an undo step, but the listeners, among them the
// header's toggles, still follow.
void KWMainView::clearFlagOf (int kind)
{
    switch (kind)
    {
        case settingsOverlay:
            manager.settingsVisible.setValue (false, notifyOnly);
            break;
        case presetsOverlay:
            manager.presetsVisible.setValue (false, notifyOnly);
            break;
        case infoOverlay:
            manager.infoVisible.setValue (false, notifyOnly);
            break;
        case recognizerOverlay:
            manager.recognizerVisible.setValue (false, notifyOnly);
            break;
        case tempoDialogOverlay:
            manager.tempoDialogVisible.setValue (false, notifyOnly);
            break;
        case notePresetsOverlay:
            manager.notePresetsVisible.setValue (false, notifyOnly);
            break;
        case rhythmicPresetsOverlay:
            manager.rhythmicPresetsVisible.setValue (false, notifyOnly);
            break;
        default:
            break;
    }
}

// Where a slide ends. The wanted state comes in as an argument, while overlayBounds takes it from
// openKind for the layout.
juce::Rectangle<int> KWMainView::overlayTarget (int kind, bool shown) const
{
    // Passing noOverlay asks placePresetsOverlay for the parked place.
    if (isLowerAreaOverlay (kind))
        return placePresetsOverlay (*getOverlayPanel (kind), shown ? kind : noOverlay);

    if (! isOverlay (kind))
        return {};

    const auto& p = shown ? overlaySlides[(size_t) kind].open : overlaySlides[(size_t) kind].parked;
    return KWLayout::truncated (getLocalBounds(), p.x, p.y, p.w, p.h);
}

juce::Rectangle<int> KWMainView::overlayBounds (int kind) const
{
    if (isLowerAreaOverlay (kind))
        return placePresetsOverlay (*getOverlayPanel (kind), openKind == kind ? kind : noOverlay);

    const auto& p = openKind == kind ? overlaySlides[(size_t) kind].open : overlaySlides[(size_t) kind].parked;
    return KWLayout::proportional (getLocalBounds(), p.x, p.y, p.w, p.h);
}

// Reads the bounds of the sequencer and keyboard panels, so both must be laid out first. In a view
// 1024 wide, with the sequencer at x 0, y 378, 1024 wide and 246 high, and the keyboard's bottom
// at 776, the margin is 5.12 and the top 481.32. The result is x -5, y 481, width 1034 and height
// 295.
juce::Rectangle<int> KWMainView::placePresetsOverlay (juce::Component&, int kind) const
{
    const auto W = (float) getWidth();
    const auto s = sequencerPanel->getBounds().toFloat();
    const auto k = keyboardPanel->getBounds().toFloat();

    const auto margin = 0.005f * W;
    const auto x = s.getX() - margin;
    const auto width = juce::jmax (0.0f, s.getWidth() + 2.0f * margin);
    const auto top = s.getY() + 0.42f * s.getHeight();
    const auto bottom = k.getBottom();
    const auto height = juce::jmax (0.0f, bottom - top);
    // The kind changes nothing but y: open, the panel starts partway down the sequencer; parked,
    // it keeps its size and sits just below the view's bottom edge.
    const auto y = isLowerAreaOverlay (kind) ? juce::jmin (top, bottom) : (float) getHeight();

    return { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (width), juce::roundToInt (height) };
}

void KWMainView::resized()
{
    const auto area = getLocalBounds();

    header->setBounds (KWLayout::proportional (area, 0.0f, 0.0085f, 1.0f, 0.0833f));
    chordEditor->setBounds (KWLayout::proportional (area, 0.0f, 0.0924f, 1.0f, 0.3965f));
    sequencerPanel->setBounds (KWLayout::proportional (area, 0.0f, 0.4928f, 1.0f, 0.3197f));
    // The pads end at 0.7925 of the height, just above the keyboard's top at 0.796, while the
    // sequencer reaches 0.8125 and so runs a little way under the keyboard.
    padsPanel->setBounds (KWLayout::proportional (area, 0.0f, 0.4828f, 1.0f, 0.3097f));
    keyboardPanel->setBounds (KWLayout::proportional (area, 0.0f, 0.796f, 1.0f, 0.215f));

    // The keyboard strip lies over the bottom of the ring's square: the ring's frames stay above it.
    auto& circle = sequencerPanel->getSequencerMask().getCircle();
    // Converts the keyboard's top edge into the ring's own coordinates, which needs both panels in
    // their new places. The clamp gives 0 when the keyboard starts above the ring.
    circle.setFrameBottom (juce::jmax (0, circle.getLocalPoint (this, keyboardPanel->getPosition()).y));

    // Comes after the panels above because the two presets overlays are placed from their bounds.
    for (int kind = settingsOverlay; kind <= rhythmicPresetsOverlay; ++kind)
        getOverlayPanel (kind)->setBounds (overlayBounds (kind));

    maskButton.setBounds (area);

    const auto headerY = header->getY();
    // Spans the strip above the header, into which the parked info panel and tempo dialog reach: a
    // header at y 7 gives a strip from 0 to 7. For a negative header position the height becomes
    // 0.
    maskComponent.setBounds (0, juce::jmin (0, headerY), getWidth(), juce::jmax (0, headerY));
}

void KWMainView::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    // The unit for the header's shadow and line. In a view 1000 high it is 7: the shadow starts
    // 1.47 below the chord editor's top and is 7.56 high, and the line is 2.1 thick.
    const auto s = 0.007f * H;

    const auto headerBounds = header->getBounds().toFloat();
    const auto chordY = (float) chordEditor->getY();
    const auto x = headerBounds.getX() + 0.012f * W;
    const auto width = headerBounds.getWidth() - 0.024f * W;

    // 1. The header's shadow.
    {
        const juce::Rectangle<float> r (x, chordY + 0.21f * s, width, 1.08f * s);
        g.setGradientFill (juce::ColourGradient (KWColours::black.withAlpha ((juce::uint8) 0x40), 0.0f, r.getY(), juce::Colours::transparentBlack, 0.0f, r.getBottom(), false));
        g.fillRect (r);
    }

    // 2. The accent line along the header's lower edge.
    {
        const juce::Rectangle<float> r (x, chordY, width, 0.3f * s);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff936deb), r.getX(), 0.0f, juce::Colour (0xff4f46a3), r.getRight(), 0.0f, false));
        g.fillRect (r);
    }

    // 3. The tab behind the inversions editor, reaching down to the sequencer panel's bottom.
    {
        // The inversions editor's bounds are relative to the chord editor, so they are shifted by
        // its position into this view's coordinates.
        const auto inversions = chordEditor->getInversionsEditorBounds().translated (chordEditor->getX(), chordEditor->getY()).toFloat();
        const auto sequencer = sequencerPanel->getBounds().toFloat();
        const auto widen = 0.005f * W;
        const auto left = inversions.getX() - widen;
        const auto top = inversions.getY() - widen;
        const auto right = sequencer.getRight() + widen;
        const auto bottom = sequencer.getBottom();
        const juce::Rectangle<float> tab (left, top, juce::jmax (0.0f, right - left), juce::jmax (0.0f, bottom - top));
        g.setColour (KWColours::panelBackground);
        g.fillRoundedRectangle (tab, 0.008f * tab.getWidth());
    }

    // 4. The lower area.
    {
        // Painted after the tab on purpose of order: this fill spans the full width and covers the
        // tab from just above the sequencer downwards.
        const auto y0 = (float) sequencerPanel->getY() - 0.005f * H;
        g.setColour (KWColours::panelDark);
        g.fillRect (juce::Rectangle<float> (0.0f, y0, W, H - y0));
    }

    // 5. The shadow of the settings panel or the tempo dialog, where it stands now.
    juce::Component* shadowed = nullptr;

    // When both flags are set, the settings panel gets the shadow.
    if (manager.settingsVisible.getValue())
        shadowed = settingsPanel.get();
    else if (manager.tempoDialogVisible.getValue())
        shadowed = tempoDialog.get();

    if (shadowed != nullptr)
    {
        // In a view of 1000 by 1000 the area reaches 5 beyond the panel on the left and right,
        // starts 11 above it and ends 9 above its bottom.
        const auto b = shadowed->getBounds().toFloat();
        const juce::Rectangle<float> area (b.getX() - 0.005f * W, b.getY() - 0.011f * H, b.getWidth() + 0.01f * W, b.getHeight() + 0.002f * H);
        drawRoundedShadow (g, area, { 0.0f, 0.0f, W, H }, 0.2f, 2.0f, true);
    }
}

void KWMainView::closeOverlay()
{
    // Running slides jump to their targets, so the next one starts from a settled place. The
    // animator is shared by the whole desktop, so a size slide of KWEditor ends here too.
    animator().cancelAllAnimations (true);
    maskButton.setVisible (false);

    // The test also ends the recursion: clearing the flag leads to showOverlay with false, which
    // may call this method again and then finds the flag already cleared.
    if (isOverlay (openKind) && flagOf (openKind))
        clearFlagOf (openKind);

    openKind = noOverlay;
}

void KWMainView::showSettingsPanel (bool shown) { showOverlay (settingsOverlay, shown); }
void KWMainView::showPresetsPanel (bool shown) { showOverlay (presetsOverlay, shown); }
void KWMainView::showInfoPanel (bool shown) { showOverlay (infoOverlay, shown); }
void KWMainView::showRecognizerPanel (bool shown) { showOverlay (recognizerOverlay, shown); }
void KWMainView::showTempoDialog (bool shown) { showOverlay (tempoDialogOverlay, shown); }
void KWMainView::showNotePresetsPanel (bool shown) { showOverlay (notePresetsOverlay, shown); }
void KWMainView::showRhythmicPresetsPanel (bool shown) { showOverlay (rhythmicPresetsOverlay, shown); }

void KWMainView::showOverlay (int kind, bool shown)
{
    const auto& settings = overlaySlides[(size_t) kind];
    auto* panel = getOverlayPanel (kind);

    // A flag bound false while another overlay is open (a new view built with that one's flag on)
    // only parks its own panel; it must not close the other.
    if (shown || openKind == kind || openKind == noOverlay)
        closeOverlay();

    // Has to follow closeOverlay, which hides the mask button.
    if (shown && settings.usesMaskButton)
        maskButton.setVisible (true);

    if (shown && kind == tempoDialogOverlay)
    {
        auto& field = tempoDialog->getTempoEditor();
        // The field starts from the current tempo with two decimals, 120 as 120.00; the false
        // argument sets the text without a change message.
        field.setText (juce::String (manager.renderer.bpm.getValue(), 2), false);
        field.toFront (true);
        field.grabKeyboardFocus();
        field.moveCaretToEnd();
    }

    if (shown && settings.delayedRepaintMilliseconds > 0)
    {
        // paint draws the shadow at the panel's current bounds, so another repaint is due once the
        // panel has arrived: 200 ms for the settings panel, against a slide of 150.
        delayedRepaint.schedule (settings.delayedRepaintMilliseconds);
    }

    // Set before anything moves, because resized places the overlays by openKind: a resize during
    // the slide then uses the new state's rectangle.
    if (shown)
        openKind = kind;
    else if (openKind == kind)
        openKind = noOverlay;

    const auto target = overlayTarget (kind, shown);

    // Before the first layout (a flag bound in the constructor) the panel is simply placed.
    if (! built || getWidth() <= 0 || getHeight() <= 0 || panel->getWidth() <= 0 || panel->getHeight() <= 0)
    {
        panel->setBounds (target);
        panel->setVisible (true);
        return;
    }

    const auto useSnapshot = shown ? settings.snapshotOpening : settings.snapshotClosing;

    // Without a snapshot the panel itself slides and must be visible for it. With one, the
    // animator hides the panel meanwhile and shows it again at the end.
    if (! useSnapshot)
        panel->setVisible (true);

    // Start and end speeds of 0 make the slide accelerate from rest and slow down to a stop.
    animator().animateComponent (panel, target, 1.0f, slideMilliseconds, useSnapshot, 0.0, 0.0);
}

void KWMainView::buttonClicked (juce::Button* button)
{
    // All three buttons do the same, since closeOverlay finds the flag to clear through openKind.
    if (button == &maskButton || button == &infoPanel->getCloseArea() || button == &settingsPanel->getCloseButton())
        closeOverlay();
}

void KWMainView::onPadsVisibleForKeyboard (bool padsVisible)
{
    if (padsVisible && isLowerAreaOverlay (openKind))
        closeOverlay();

    auto& chordName = keyboardPanel->getChordNameLabel();

    // When the pads go while the sequencer is enabled, the label keeps the visibility it has.
    if (padsVisible)
        chordName.setVisible (true);
    else if (! manager.sequencer.enabled.getValue())
        chordName.setVisible (false);
}

void KWMainView::onSequencerEnabledChanged (bool enabled)
{
    // Only the rhythmic presets depend on the sequencer here; an open note presets overlay stays.
    if (! enabled && openKind == rhythmicPresetsOverlay)
        closeOverlay();
}

// Accepts exactly one file, and only while the recognizer is idle and its open overlay shows no
// results; a drag of several files is refused as a whole.
bool KWMainView::isInterestedInFileDrag (const juce::StringArray& files)
{
    // canHandle goes by the name alone (and first makes sure the path is absolute): a folder or
    // a missing file with an audio file's name is refused here.
    return files.size() == 1
           && manager.recognizer.canHandle (files[0])
           && juce::File (files[0]).existsAsFile()
           && ! manager.recognizer.busy.getValue()
           && ! (openKind == recognizerOverlay && recognizerPanel->isShowingResults());
}

void KWMainView::fileDragEnter (const juce::StringArray&, int, int)
{
    // Old results and progress are cleared before the flag is set, because the opening slide shows
    // a picture of the panel as it looks at that moment.
    recognizerPanel->discardResults();
    recognizerPanel->setProgressValue (0.0);

    if (! manager.recognizerVisible.getValue())
        manager.recognizerVisible.setValue (true, notifyOnly);
}

// Runs when the drag leaves without a drop. A drop goes to filesDropped instead, so the overlay
// stays open for the run.
void KWMainView::fileDragExit (const juce::StringArray&)
{
    if (manager.recognizerVisible.getValue())
        manager.recognizerVisible.setValue (false, notifyOnly);
}

void KWMainView::filesDropped (const juce::StringArray& files, int, int)
{
    // The recognizer may have started a run since the drag entered: the drop is checked again.
    if (isInterestedInFileDrag (files))
        manager.recognizer.start (files[0]);
}

void KWMainView::onTempoEntered (double tempo)
{
    if (! KWStandaloneServices::isAcceptableTempo (tempo))
    {
        // A refused tempo leaves the dialog open and puts the current one back into its field.
        tempoDialog->getTempoEditor().setText (juce::String (manager.renderer.bpm.getValue(), 2), false);
        return;
    }

    if (auto* services = manager.getStandaloneServices())
        services->moveTransportTempo (tempo);

    // Unlike the header slider's silent write, this one notifies, so the header's slider and
    // display follow, and it records its own undo step.
    manager.renderer.bpm.setValue (tempo, notifyAndUndo);
    manager.tempoDialogVisible.setValue (false, notifyOnly);
    // Moves the focus away from the dialog's text field, which is about to slide out of sight.
    keyboardPanel->grabKeyboardFocus();
}
