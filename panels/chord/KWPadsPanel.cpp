/*
 * Keeps sixteen chord pads in step with the model's pad list and turns mouse input into playing,
 * storing and removing chords. The list is the source: its binding runs refreshPads, which refills
 * the pads and rebuilds padSlots, the map from pad number to list position that presses and clicks
 * look up. Presses reach mouseDown and mouseUp and drive the renderer, while completed clicks
 * reach buttonClicked and edit the list. Clear mode changes both paths: presses stay silent and
 * clicks remove chords.
 */
#include "panels/chord/KWPadsPanel.h"

#include "processor/KWManager.h"
#include "uikit/KWDrawingHelpers.h"

namespace
{
using KWWriteFlags::notifyAndUndo;
using KWWriteFlags::notifyOnly;
} // namespace

KWPadsPanel::KWPadsPanel (KWManager& managerToUse)
    : manager (managerToUse)
{
    for (int i = 0; i < numPads; ++i)
    {
        pads[(size_t) i] = std::make_unique<KWPadButton> (i);
        pads[(size_t) i]->addListener (this);
        // The panel also hears the presses on the pad's number label, so it can tell them apart.
        pads[(size_t) i]->addMouseListener (this, true);
    }

    for (auto* b : { &latchButton, &saveButton, &clearButton, &clearAllButton })
        b->setLookAndFeel (&textButtonLook);

    hidePadsButton.setLookAndFeel (&hideButtonLook);
    hidePadsButton.addListener (this);

    // These two act as switches. JUCE flips the toggle state before buttonClicked runs, so the
    // handler reads the new state.
    latchButton.setClickingTogglesState (true);
    clearButton.setClickingTogglesState (true);

    for (auto* b : { &latchButton, &saveButton, &clearButton, &clearAllButton })
        b->addListener (this);

    for (auto* b : { &latchButton, &saveButton, &clearButton, &clearAllButton })
        addAndMakeVisible (*b);

    for (auto& pad : pads)
        addAndMakeVisible (*pad);

    addAndMakeVisible (hidePadsButton);

    // Comes last because the bindings run refreshPads at once, and that dereferences each of the
    // pads created above.
    connectModel();
}

KWPadsPanel::~KWPadsPanel()
{
    // Components only refer to their look and feel, so the buttons let go of the panel's look
    // members before any member is destroyed.
    hidePadsButton.setLookAndFeel (nullptr);

    for (auto* b : { &latchButton, &saveButton, &clearButton, &clearAllButton })
        b->setLookAndFeel (nullptr);
}

void KWPadsPanel::connectModel()
{
    // dontSendNotification keeps a model change from coming back through buttonClicked as a second
    // write of the same value.
    manager.sequencer.lockPadsToTempo.bind (this, [this] (bool on)
                                            { latchButton.setToggleState (on, juce::dontSendNotification); });
    manager.padsClearMode.bind (this, [this] (bool on)
                                { clearButton.setToggleState (on, juce::dontSendNotification); });
    manager.sequencer.padChords.bind (this, [this]
                                      { refreshPads(); });
    manager.dice.absoluteChordRoot.bind (this, [this]
                                         { refreshPads(); });
}

KWPadButton* KWPadsPanel::getPad (int padIndex) noexcept
{
    return juce::isPositiveAndBelow (padIndex, numPads) ? pads[(size_t) padIndex].get() : nullptr;
}

int KWPadsPanel::slotOf (int padIndex) const
{
    const auto found = padSlots.find (padIndex);
    return found != padSlots.end() ? found->second : -1;
}

void KWPadsPanel::refreshPads()
{
    for (auto& pad : pads)
        pad->clearChord();

    const auto chords = manager.sequencer.padChords.getValue();
    padSlots.clear();

    for (size_t p = 0; p < chords.size(); ++p)
    {
        const int i = chords[p].firstStep;

        // A chord numbered outside the pads (from a damaged or foreign state) has no pad.
        if (! juce::isPositiveAndBelow (i, numPads))
            continue;

        // If two chords carry the same number, the later one wins on the pad and in the map alike:
        // with number 3 at positions 0 and 2, padSlots[3] ends as 2.
        padSlots[i] = (int) p;
        pads[(size_t) i]->setChord (chords[p]);
    }
}

void KWPadsPanel::mouseDown (const juce::MouseEvent& e)
{
    // A press in clear mode must not sound the chord that the following click removes.
    if (manager.padsClearMode.getValue())
        return;

    // Presses on a pad's children (its number label) arrive here too and play nothing.
    auto* pad = dynamic_cast<KWPadButton*> (e.eventComponent);

    if (pad == nullptr)
        return;

    const auto slot = slotOf (pad->getIndex());

    if (slot < 0)
        return;

    const auto chords = manager.sequencer.padChords.getValue();

    // The slot comes from the map but the list is read anew, so the position is checked against
    // this copy before it is used as an index.
    if (! juce::isPositiveAndBelow (slot, (int) chords.size()))
        return;

    manager.renderer.setPadsConfiguration (chords[(size_t) slot]);
    pressedPad = pad;
    pressedPadIndex = pad->getIndex();
}

void KWPadsPanel::mouseUp (const juce::MouseEvent&)
{
    // A press that played nothing (clear mode, number label, empty pad) left pressedPad null, so
    // its release requests no restart.
    if (pressedPad == nullptr)
        return;

    pressedPad = nullptr;
    pressedPadIndex = -1;
    manager.renderer.requestPadChordRestart();
}

void KWPadsPanel::buttonClicked (juce::Button* button)
{
    if (button == &latchButton)
    {
        manager.sequencer.lockPadsToTempo.setValue (latchButton.getToggleState(), notifyAndUndo);
    }
    else if (button == &saveButton)
    {
        manager.presetsManager.padsSaveRequested.emit();

        if (! manager.presetsVisible.getValue())
            manager.presetsVisible.setValue (true, notifyOnly);
    }
    else if (button == &clearButton)
    {
        manager.padsClearMode.setValue (clearButton.getToggleState(), notifyOnly);
    }
    else if (button == &clearAllButton)
    {
        manager.sequencer.padChords.setValue ({}, notifyAndUndo);

        // An empty list leaves nothing to remove, so clear mode ends here just as it does when
        // removePadChord erases the last chord.
        if (manager.padsClearMode.getValue())
            manager.padsClearMode.setValue (false, notifyOnly);
    }
    else if (button == &hidePadsButton)
    {
        if (manager.padsVisible.getValue())
            manager.padsVisible.setValue (false, notifyOnly);
    }
    else if (auto* pad = dynamic_cast<KWPadButton*> (button))
    {
        // Pad clicks skip the repaint below because the store and remove helpers repaint the panel
        // themselves once they have changed something.
        padClicked (*pad);
        return;
    }
    else
    {
        return;
    }

    repaint();
}

void KWPadsPanel::padClicked (KWPadButton& pad)
{
    if (manager.padsClearMode.getValue())
        removePadChord (pad);
    else
        storePlayedChord (pad);
}

void KWPadsPanel::removePadChord (KWPadButton& pad)
{
    const auto slot = slotOf (pad.getIndex());

    if (slot < 0)
        return;

    pad.clearChord();

    {
        // Erasing moves each later chord down one position: after removing slot 1 of three, the
        // chord at 2 sits at 1. The positions in padSlots hold again only once refreshPads has
        // rebuilt them.
        auto chords = manager.sequencer.padChords.modify (notifyAndUndo);

        if (juce::isPositiveAndBelow (slot, (int) chords->size()))
            chords->erase (chords->begin() + slot);

        if (chords->empty() && manager.padsClearMode.getValue())
            manager.padsClearMode.setValue (false, notifyOnly);
    }

    repaint();
}

void KWPadsPanel::storePlayedChord (KWPadButton& pad)
{
    // A filled pad is never overwritten: a click on it ends here, after its press has already
    // played the chord.
    if (! manager.renderer.hasPlayedChord.getValue() || slotOf (pad.getIndex()) >= 0)
        return;

    auto chord = manager.renderer.playedChord.getValue().second;

    // A full list (even one holding duplicates or chords without a pad) takes no new chord:
    // nothing is stored and the played chord stays available.
    if (! manager.sequencer.setPadChord (chord, pad.getIndex()))
        return;

    pad.setChord (chord);
    // The played chord is used up by one pad, so a click on the next empty pad stores nothing
    // until hasPlayedChord is set again.
    manager.renderer.hasPlayedChord.setValue (false, notifyOnly);
    repaint();
}

void KWPadsPanel::resized()
{
    hidePadsButton.setBoundsRelative (0.946f, 0.0566f, 0.048f, 0.18f);
    latchButton.setBoundsRelative (0.02f, 0.83f, 0.072f, 0.1f);
    saveButton.setBoundsRelative (0.91f, 0.55f, 0.072f, 0.1f);
    clearButton.setBoundsRelative (0.91f, 0.69f, 0.072f, 0.1f);
    clearAllButton.setBoundsRelative (0.91f, 0.83f, 0.072f, 0.1f);

    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const juce::Rectangle<int> area (juce::roundToInt (0.139f * W),
                                     juce::roundToInt (0.15f * H),
                                     juce::roundToInt (0.73f * W),
                                     juce::roundToInt (0.77f * H));

    using Track = juce::Grid::TrackInfo;
    using Fr = juce::Grid::Fr;

    juce::Grid grid;
    // The zero-width fifth column splits the pads into two blocks of four columns. It still has a
    // gap on each side, so the blocks stand two gaps apart.
    grid.templateColumns = { Track (Fr (1)), Track (Fr (1)), Track (Fr (1)), Track (Fr (1)), Track (juce::Grid::Px (0)), Track (Fr (1)), Track (Fr (1)), Track (Fr (1)), Track (Fr (1)) };
    grid.templateRows = { Track (Fr (1)), Track (Fr (1)) };
    const auto gap = juce::Grid::Px (0.02f * 0.77f * H);
    grid.rowGap = gap;
    grid.columnGap = gap;

    for (int i = 0; i < numPads; ++i)
    {
        // Pads 0 to 7 fill columns 1 to 4 and pads 8 to 15 columns 6 to 9, four to a row. Pad 13
        // gives 1 * 5 + 1 + 1 = column 7, and 13 % 8 = 5 puts it in row 2.
        const int column = (i / 8) * 5 + (i % 4) + 1;
        const int row = (i % 8) < 4 ? 1 : 2;
        grid.items.add (juce::GridItem (*pads[(size_t) i]).withArea (row, column));
    }

    grid.performLayout (area);
}

void KWPadsPanel::paint (juce::Graphics& g)
{
    const auto reference = getLocalBounds().toFloat();

    for (auto& pad : pads)
    {
        if (! pad->getHasChord())
            continue;

        // The shadow belongs to the largest centred square in the pad and covers its lowest 30
        // percent, moved down by 1 percent. An 80 x 60 pad has s = 60, so the strip starts 10 from
        // the left and 42.6 from the top and is 18 high. Being painted by the panel, it lies
        // beneath the pads.
        const auto b = pad->getBounds().toFloat();
        const auto s = juce::jmin (b.getWidth(), b.getHeight());
        const juce::Rectangle<float> area (b.getX() + (b.getWidth() - s) / 2.0f,
                                           b.getY() + (b.getHeight() - s) / 2.0f + 0.01f * s + 0.7f * s,
                                           s,
                                           0.3f * s);
        drawRoundedShadow (g, area, reference, 0.2f, 2.0f, false);
    }
}

void KWPadsPanel::paintOverChildren (juce::Graphics& g)
{
    drawGradientOutline (g, saveButton.getBounds().toFloat(), 45, 5.1f);
    drawRoundedShadow (g, hidePadsButton.getBounds().toFloat(), getLocalBounds().toFloat(), 0.2f, 16.0f, true);

    for (auto* b : { &latchButton, &clearButton, &clearAllButton })
        drawGradientOutline (g, b->getBounds().toFloat(), 45, 5.1f);
}
