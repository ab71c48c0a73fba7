/*
 * Edits the on/off switch and octave shift of five chord voices and keeps the widgets in step with
 * the adapter of the dice model. Model changes arrive through the bindings made in connectModel,
 * whose handlers set toggles, selectors and masks. User clicks go the other way: they take an undo
 * snapshot and write to the adapter, or are handed to the dice model. Before a voice edit,
 * followPlayingStep may change which chord is edited, so the clicked widget's state is put back
 * before the rows are read. Painting relies on the child bounds and on the current widget states.
 */
#include "panels/chord/KWInversionsEditor.h"

#include "core/KWTheoryTables.h"
#include "engine/KWDiceModel.h"
#include "uikit/KWColours.h"
#include "uikit/KWDrawingHelpers.h"
#include "uikit/KWIcons.h"

namespace
{
using KWWriteFlags::notifyOnly;

/** Row r shows voice 5 - r, element 4 - r of the inversions array. */
constexpr size_t elementOfRow (int row) noexcept { return (size_t) (KWInversionsEditor::numRows - 1 - row); }
} // namespace

KWInversionsEditor::KWInversionsEditor (KWDiceModel& diceModelToUse)
    : KWChordConfigurationTabCommon ("VOICES")
    , dice (diceModelToUse)
{
    toggleLookAndFeel = std::make_unique<KWInversionToggleLAF>();

    // Rows run from top to bottom while voices count up from the bottom, so row 0 is labelled 5
    // and row 4 is labelled 1.
    for (int r = 0; r < numRows; ++r)
    {
        const auto label = juce::String (numRows - r);
        auto toggle = std::make_unique<juce::ToggleButton> (label);
        toggle->setName (label);
        toggle->setLookAndFeel (toggleLookAndFeel.get());
        toggle->addListener (this);
        addAndMakeVisible (*toggle);
        voiceToggles[(size_t) r] = std::move (toggle);
    }

    for (auto& selector : octaveSelectors)
    {
        selector = std::make_unique<KWMultiButton<3>> (std::array<const char*, 3> { "-12", "0", "+12" });
        selector->addListener (this);
        addAndMakeVisible (*selector);
    }

    // Created after the toggles and selectors so that they lie in front of them. They are added
    // hidden; onChordChanged and onInversionsChanged decide which ones show.
    for (auto* masks : { &chordTypeMasks, &voiceOffMasks })
    {
        for (auto& mask : *masks)
        {
            mask = std::make_unique<KWMaskComponent> (KWColours::background.withAlpha ((juce::uint8) 0xbf), 50.0f);
            addChildComponent (*mask);
        }
    }

    for (juce::Button* b : { static_cast<juce::Button*> (&diceButton), static_cast<juce::Button*> (&infinityButton), static_cast<juce::Button*> (&lockButton), static_cast<juce::Button*> (&resetButton) })
        b->addListener (this);

    // Comes last because the handlers dereference the toggles, selectors and masks, which must all
    // exist by the time one runs.
    connectModel();
}

KWInversionsEditor::~KWInversionsEditor()
{
    // No binding may reach the widgets once they start to go.
    unbindAll();

    for (auto& m : voiceOffMasks)
        m.reset();

    for (auto& m : chordTypeMasks)
        m.reset();

    for (auto& s : octaveSelectors)
        s.reset();

    for (auto& t : voiceToggles)
        t.reset();

    // The toggles were given a pointer to this look, so it goes only after they are destroyed.
    toggleLookAndFeel.reset();
}

void KWInversionsEditor::connectModel()
{
    auto& adapter = dice.adapter;
    adapter.inversionsInfinity.bind (this, [this] (bool on)
                                     { onInfinityChanged (on); });
    adapter.inversionsLock.bind (this, [this] (bool on)
                                 { onLockChanged (on); });
    adapter.chord.bind (this, [this] (int chordType)
                        { onChordChanged (chordType); });
    adapter.inversions.bind (this, [this]
                             { onInversionsChanged(); });
}

// Set without notification, so showing a model value does not count as a click and write it back.
void KWInversionsEditor::onInfinityChanged (bool on) { infinityButton.setToggleState (on, juce::dontSendNotification); }
void KWInversionsEditor::onLockChanged (bool on) { lockButton.setToggleState (on, juce::dontSendNotification); }

void KWInversionsEditor::onChordChanged (int chordType)
{
    // A chord type outside the table (a damaged state) is shown as the nearest row.
    const auto row = juce::jlimit (0, numChordTypes - 1, chordType);
    const auto count = (int) chordTypeTable[(size_t) row].noteCount;

    // A chord of 3 notes uses elements 0 to 2, so the masks cover rows 0 and 1, that is voices 5
    // and 4. Only the display changes: the stored switches and octaves of the covered voices are
    // left alone.
    for (int r = 0; r < numRows; ++r)
        chordTypeMasks[(size_t) r]->setVisible ((int) elementOfRow (r) >= count);
}

void KWInversionsEditor::onInversionsChanged()
{
    const auto inversions = dice.adapter.inversions.getValue();

    // The stored octave -1, 0 or 1 becomes selector index 0, 1 or 2; multiButtonChanged applies
    // the reverse shift. A voice that is off gets its selector covered.
    for (int r = 0; r < numRows; ++r)
    {
        const auto& voice = inversions[elementOfRow (r)];
        voiceToggles[(size_t) r]->setToggleState (voice.first, juce::dontSendNotification);
        octaveSelectors[(size_t) r]->setSelectedIndex (voice.second + 1);
        voiceOffMasks[(size_t) r]->setVisible (! voice.first);
    }

    // The shadows drawn in paint depend on the switches and selected octaves, and they lie outside
    // the child widgets.
    repaint();
}

//==================================================================================================
void KWInversionsEditor::followPlayingStep()
{
    // With any other kind of selection the edit stays on the chord already targeted.
    if (dice.adapter.getSelectionKind() == KWChordConfigurationAdapter::sequencerChordKind)
        dice.adapter.selectPlayingStep();
}

void KWInversionsEditor::buttonClicked (juce::Button* button)
{
    auto& adapter = dice.adapter;

    if (button == &diceButton)
    {
        // Rolling and resetting are handed over whole; no snapshot is taken here, unlike in the
        // branches that write to the adapter directly.
        dice.diceInversions();
    }
    else if (button == &infinityButton)
    {
        const auto on = infinityButton.getToggleState();
        // The snapshot precedes the write in each branch, so that it captures the state before the
        // edit.
        adapter.snapshotForUndo();
        adapter.inversionsInfinity.setValue (on, notifyOnly);

        // Only switching off applies the dice model to the sequence; switching on just stores the
        // flag.
        if (! on)
            dice.applyToSequence();
    }
    else if (button == &lockButton)
    {
        adapter.snapshotForUndo();
        adapter.inversionsLock.setValue (lockButton.getToggleState(), notifyOnly);
    }
    else if (button == &resetButton)
    {
        dice.resetInversions();
    }
    else
    {
        for (const auto& toggle : voiceToggles)
        {
            if (toggle.get() != button)
                continue;

            // Moving the edit to the sounding step reloads the rows; the clicked row keeps its click.
            const auto clicked = toggle->getToggleState();
            followPlayingStep();
            toggle->setToggleState (clicked, juce::dontSendNotification);
            // Taken after followPlayingStep, so the snapshot belongs to the chord that is about to
            // be edited.
            adapter.snapshotForUndo();
            // Read after the step change as well: the octaves carried over unchanged must be those
            // of the chord now targeted, since only the switches are overwritten below.
            auto inversions = adapter.inversions.getValue();

            // Every row's switch is read, so the stored flags are exactly what the rows show.
            for (int r = 0; r < numRows; ++r)
                inversions[elementOfRow (r)].first = voiceToggles[(size_t) r]->getToggleState();

            adapter.inversions.setValue (inversions, notifyOnly);
            return;
        }
    }
}

void KWInversionsEditor::multiButtonChanged (KWMultiButton<3>* selector, int selectedIndex)
{
    auto& adapter = dice.adapter;
    // As with the voice switches: the clicked selector keeps its choice over the reload.
    followPlayingStep();

    // The choice arrives as an argument, so unlike a voice switch it need not be saved before the
    // reload.
    if (selector != nullptr)
        selector->setSelectedIndex (selectedIndex);

    adapter.snapshotForUndo();
    auto inversions = adapter.inversions.getValue();

    // Indices 0, 1 and 2 become octaves -1, 0 and 1, and the clamp keeps an index outside that
    // span from storing a larger shift. The switches stay as read from the model.
    for (int r = 0; r < numRows; ++r)
        inversions[elementOfRow (r)].second = juce::jlimit (-1, 1, octaveSelectors[(size_t) r]->getSelectedIndex() - 1);

    adapter.inversions.setValue (inversions, notifyOnly);
}

//==================================================================================================
void KWInversionsEditor::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const juce::Rectangle<int> area (juce::roundToInt (0.2f * W), juce::roundToInt (0.19f * H), juce::roundToInt (0.72f * W), juce::roundToInt (0.73f * H));

    using Track = juce::Grid::TrackInfo;
    using Fr = juce::Grid::Fr;

    juce::Grid grid;
    // The middle column holds no item and serves as the space between switch and selector, which
    // is why the column gap is 0. In an area 999 wide the columns take 194, 67 and 738.
    grid.templateColumns = { Track (Fr (194)), Track (Fr (67)), Track (Fr (738)) };
    grid.templateRows = { Track (Fr (1)), Track (Fr (1)), Track (Fr (1)), Track (Fr (1)), Track (Fr (1)) };
    grid.rowGap = juce::Grid::Px (0.0246f * H);
    grid.columnGap = juce::Grid::Px (0);

    for (int r = 0; r < numRows; ++r)
    {
        // Grid lines count from 1, hence r + 1.
        grid.items.add (juce::GridItem (*voiceToggles[(size_t) r]).withArea (r + 1, 1));
        grid.items.add (juce::GridItem (*octaveSelectors[(size_t) r]).withArea (r + 1, 3));
    }

    grid.performLayout (area);

    // The masks copy the bounds the grid has just assigned, so this must follow performLayout. A
    // chord type mask spans the row with a one-pixel margin: a toggle starting at 40 and a
    // selector ending at 180 give x = 39 and width 142, ending at 181.
    for (int r = 0; r < numRows; ++r)
    {
        const auto toggle = voiceToggles[(size_t) r]->getBounds();
        const auto selector = octaveSelectors[(size_t) r]->getBounds();
        voiceOffMasks[(size_t) r]->setBounds (selector.expanded (1));
        chordTypeMasks[(size_t) r]->setBounds (toggle.getX() - 1,
                                               toggle.getY() - 1,
                                               juce::jmax (0, selector.getRight() - toggle.getX() + 2),
                                               juce::jmax (0, toggle.getHeight() + 2));
    }

    layoutHeader (getLocalBounds().toFloat());
}

void KWInversionsEditor::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const juce::Rectangle<float> reference (0.0f, 0.0f, W, H);

    // The image behind the die is a square centred on it, enlarged by e on each side and then
    // shifted right and up. For a die of 20 by 20, e is about 8.9 and the side about 37.8, with
    // its corner about 4.5 left of and 14.6 above the die's corner.
    const auto die = diceButton.getBounds().toFloat();
    const auto m = juce::jmin (die.getWidth(), die.getHeight());
    const auto e = 0.4456f * die.getHeight();
    const auto side = juce::jmax (0.0f, 2.0f * e + m);

    // Skips the drawing while the die has no size.
    if (side > 0.0f)
        iconDice2Control()->drawWithin (g,
                                        { die.getX() + (die.getWidth() - m) / 2.0f - e + 0.2224f * die.getHeight(),
                                          die.getY() + (die.getHeight() - m) / 2.0f - e - 0.283085f * die.getHeight(),
                                          side,
                                          side },
                                        juce::RectanglePlacement::stretchToFit,
                                        1.0f);

    for (juce::Component* b : { static_cast<juce::Component*> (&diceButton), static_cast<juce::Component*> (&infinityButton), static_cast<juce::Component*> (&lockButton), static_cast<juce::Component*> (&resetButton) })
        drawRoundedShadow (g, b->getBounds().toFloat(), reference, 0.32f, 16.0f, true);

    drawRoundedShadow (g, { 0.76f * W, 0.077f * H, 0.15f * W, 0.029f * H }, reference, 0.2f, 16.0f, true);

    for (int r = 0; r < numRows; ++r)
    {
        auto& toggle = *voiceToggles[(size_t) r];
        const auto t = toggle.getBounds();
        const auto half = t.getWidth() / 2;
        const auto on = toggle.getToggleState();
        // The knob fills the right half when on and the left half when off. Subtracting half from
        // the width keeps both equal for odd sizes: a toggle 41 wide gets a 20 wide knob either
        // way.
        const auto knob = on ? t.withTrimmedLeft (t.getWidth() - half) : t.withWidth (half);
        drawRoundedShadow (g, knob.toFloat(), reference, 0.25f, 16.0f, true);

        // The selector of a voice that is off lies under its mask, so it gets no highlight.
        if (! on)
            continue;

        const auto s = octaveSelectors[(size_t) r]->getBounds().toFloat();
        const auto selected = octaveSelectors[(size_t) r]->getSelectedIndex();
        juce::Rectangle<float> segment;

        // On a selector 200 wide the segments span 0 to 60, 65 to 135 and 140 to 200. The
        // reduction below trims 20 from each side, so the middle shadow runs from 85 to 115. An
        // index other than 0 or 2 is drawn as the middle one.
        if (selected == 0)
            segment = { s.getX(), s.getY(), 0.3f * s.getWidth(), s.getHeight() };
        else if (selected == 2)
            segment = { s.getX() + 0.7f * s.getWidth(), s.getY(), 0.3f * s.getWidth(), s.getHeight() };
        else
            segment = { s.getX() + 0.325f * s.getWidth(), s.getY(), 0.35f * s.getWidth(), s.getHeight() };

        drawRoundedShadow (g, segment.reduced (0.1f * s.getWidth(), 0.0f), reference, 0.2f, 25.0f, false);
    }
}
