/*
 * Joins the controls of the chord editor to the dice model, the sequencer and the undo manager.
 * User actions arrive through the combo and button listener methods, which write the model;
 * bindings made in connectModel bring model changes back to the controls, using quiet setters so
 * that the two directions do not feed each other. The adapter holds the chord being edited, while
 * the dice model's own root, scale and chord are the source for rewriting the generated pattern.
 * Which of them a choice reaches depends on the adapter's selection kind. Row numbers in the
 * combos double as indexes into the theory tables.
 */
#include "panels/chord/KWChordEditorPanel.h"

#include "core/KWTheoryTables.h"
#include "processor/KWManager.h"
#include "uikit/KWColours.h"
#include "uikit/KWDrawingHelpers.h"
#include "uikit/KWFonts.h"
#include "uikit/KWIcons.h"
#include "uikit/KWLayout.h"

namespace
{
using KWWriteFlags::notifyOnly;
constexpr int undoOnly = 2;
using KWWriteFlags::notifyAndUndo;

// Bit i is the check of row i. N is given as a literal at each call and has to agree with the
// model's set and with the number of rows that fillCombos adds.
template <size_t N>
std::bitset<N> checkedSet (const KWCheckableComboBox& combo)
{
    std::bitset<N> set;

    for (size_t i = 0; i < N; ++i)
        set[i] = combo.isItemChecked ((int) i);

    return set;
}

// Takes the silent setter because a report back through checkableComboBoxItemChecked would open a
// transaction and store the same set again.
template <size_t N>
void mirrorChecks (KWCheckableComboBox& combo, const std::bitset<N>& set)
{
    for (size_t i = 0; i < N; ++i)
        combo.setItemCheckedSilently ((int) i, set[i]);
}

std::unique_ptr<KWRoundedDrawableButton> triggerButton (bool toggleable)
{
    return std::make_unique<KWRoundedDrawableButton> (iconTriggerLight (true), iconTriggerLight (false), toggleable, false);
}

// Has no icons; the constructor turns on textMode for the two buttons made here.
std::unique_ptr<KWRoundedDrawableButton> diceButton()
{
    return std::make_unique<KWRoundedDrawableButton> (nullptr, nullptr, false, false);
}
} // namespace

KWChordEditorPanel::KWChordEditorPanel (KWManager& managerToUse)
    : manager (managerToUse)
{
    diceLookAndFeel = std::make_unique<KWDiceButtonLAF> (false, false);

    octaveCombo = std::make_unique<KWCheckableComboBox> (false);
    rootsCombo = std::make_unique<KWCheckableComboBox> (true);
    rootTriggerButton = triggerButton (false);
    searchButton = std::make_unique<KWRoundedDrawableButton> (iconSearch (true), iconSearch (false), false, false);
    scalesCombo = std::make_unique<KWCheckableComboBoxWithArrows>();
    scaleDiceButton = diceButton();
    scaleTriggerButton = triggerButton (true);
    globalDiceButton = std::make_unique<juce::TextButton>();
    chordsCombo = std::make_unique<KWCheckableComboBoxWithArrows>();
    chordDiceButton = diceButton();
    chordTriggerButton = triggerButton (true);
    inversionsEditor = std::make_unique<KWInversionsEditor> (manager.dice);
    velocityEditor = std::make_unique<KWVelocityEditor> (manager.dice);
    arpTimeEditor = std::make_unique<KWArpTimeEditor> (manager.dice);

    octaveCombo->setName ("octave");
    rootsCombo->setName ("roots");
    rootTriggerButton->setName ("rootTrigger");
    searchButton->setName ("search");
    scalesCombo->setName ("scales");
    scaleDiceButton->setName ("scaleDice");
    scaleTriggerButton->setName ("scaleTrigger");
    globalDiceButton->setName ("globalDice");
    chordsCombo->setName ("chords");
    chordDiceButton->setName ("chordDice");
    chordTriggerButton->setName ("chordTrigger");

    // Rows have to exist before connectModel, whose callbacks select and check them by index.
    fillCombos();

    globalDiceButton->setLookAndFeel (diceLookAndFeel.get());

    // triggerClicked takes the toggle state as the state the user wants, so JUCE has to flip it
    // before it calls buttonClicked.
    for (auto* b : { rootTriggerButton.get(), scaleTriggerButton.get(), chordTriggerButton.get() })
        b->setClickingTogglesState (true);

    for (auto* b : { rootTriggerButton.get(), searchButton.get(), scaleDiceButton.get(), chordDiceButton.get() })
        b->pressedLook = true;

    scaleDiceButton->textMode = true;
    chordDiceButton->textMode = true;

    for (juce::Component* c : { static_cast<juce::Component*> (rootsCombo.get()),
                                static_cast<juce::Component*> (rootTriggerButton.get()),
                                static_cast<juce::Component*> (searchButton.get()),
                                static_cast<juce::Component*> (scalesCombo.get()),
                                static_cast<juce::Component*> (scaleDiceButton.get()),
                                static_cast<juce::Component*> (scaleTriggerButton.get()),
                                static_cast<juce::Component*> (globalDiceButton.get()),
                                static_cast<juce::Component*> (chordsCombo.get()),
                                static_cast<juce::Component*> (chordDiceButton.get()),
                                static_cast<juce::Component*> (chordTriggerButton.get()),
                                static_cast<juce::Component*> (inversionsEditor.get()),
                                static_cast<juce::Component*> (velocityEditor.get()),
                                static_cast<juce::Component*> (arpTimeEditor.get()),
                                static_cast<juce::Component*> (octaveCombo.get()) })
        addAndMakeVisible (c);

    for (auto* combo : { rootsCombo.get(), static_cast<KWCheckableComboBox*> (scalesCombo.get()), static_cast<KWCheckableComboBox*> (chordsCombo.get()), octaveCombo.get() })
        combo->addListener (this);

    for (juce::Button* b : { static_cast<juce::Button*> (rootTriggerButton.get()),
                             static_cast<juce::Button*> (searchButton.get()),
                             static_cast<juce::Button*> (scaleDiceButton.get()),
                             static_cast<juce::Button*> (scaleTriggerButton.get()),
                             static_cast<juce::Button*> (globalDiceButton.get()),
                             static_cast<juce::Button*> (chordDiceButton.get()),
                             static_cast<juce::Button*> (chordTriggerButton.get()) })
        b->addListener (this);

    // Comes last, since the callbacks dereference the combos and buttons without a test.
    connectModel();
}

KWChordEditorPanel::~KWChordEditorPanel()
{
    // The bindings go before the children they update; the look-and-feel outlives its button.
    unbindAll();
    globalDiceButton->setLookAndFeel (nullptr);

    arpTimeEditor.reset();
    velocityEditor.reset();
    inversionsEditor.reset();
    chordTriggerButton.reset();
    chordDiceButton.reset();
    chordsCombo.reset();
    globalDiceButton.reset();
    scaleTriggerButton.reset();
    scaleDiceButton.reset();
    scalesCombo.reset();
    searchButton.reset();
    rootTriggerButton.reset();
    rootsCombo.reset();
    octaveCombo.reset();
    diceLookAndFeel.reset();
}

void KWChordEditorPanel::fillCombos()
{
    // Ids start at 1, as JUCE menus keep 0 for "nothing chosen", but the panel works with row
    // indexes throughout: the first note name has id 1 and index 0. The rows must stay in table
    // order, because that index is what gets stored as root, scale or chord.
    for (int i = 0; i < numNoteNames; ++i)
        rootsCombo->addItem (i + 1, noteNames[(size_t) i], true);

    for (int i = 0; i < numScales; ++i)
        scalesCombo->addItem (i + 1, scaleTable[(size_t) i].name, true);

    for (int i = 0; i < numChordTypes; ++i)
        chordsCombo->addItem (i + 1, chordTypeTable[(size_t) i].name, true);

    for (int i = 0; i < numOctaveShifts; ++i)
        octaveCombo->addItem (i + 1, octaveShiftNames[(size_t) i], true);
}

void KWChordEditorPanel::connectModel()
{
    // Three kinds of value are bound per combo: the edited chord's value in the adapter selects
    // the row, the trigger switch lights its button, and the triggered set fills the checks. The
    // octave has just a value, and it lives in the sequencer. The destructor's unbindAll ends
    // these bindings, whose lambdas capture this.
    auto& adapter = manager.dice.adapter;
    auto& dice = manager.dice;

    adapter.root.bind (this, [this] (int v)
                       { onRootChanged (v); });
    dice.rootTrigger.bind (this, [this] (bool on)
                           { onRootTriggerChanged (on); });
    dice.rootsTriggered.bind (this, [this]
                              { onRootsTriggeredChanged(); });
    adapter.scale.bind (this, [this] (int v)
                        { onScaleChanged (v); });
    dice.scaleTrigger.bind (this, [this] (bool on)
                            { onScaleTriggerChanged (on); });
    dice.scalesTriggered.bind (this, [this]
                               { onScalesTriggeredChanged(); });
    adapter.chord.bind (this, [this] (int v)
                        { onChordChanged (v); });
    dice.chordTrigger.bind (this, [this] (bool on)
                            { onChordTriggerChanged (on); });
    dice.chordsTriggered.bind (this, [this]
                               { onChordsTriggeredChanged(); });
    manager.sequencer.globalOctave.bind (this, [this] (int v)
                                         { onGlobalOctaveChanged (v); });
}

//==================================================================================================
void KWChordEditorPanel::onRootChanged (int root) { rootsCombo->setSelectedIndex (root); }
void KWChordEditorPanel::onScaleChanged (int scale) { scalesCombo->setSelectedIndex (scale); }
void KWChordEditorPanel::onChordChanged (int chord) { chordsCombo->setSelectedIndex (chord); }
// The shift is signed and row 2 stands for zero: a shift of -1 selects row 1.
// checkableComboBoxSelectionChanged subtracts the same 2, so both places have to change together.
void KWChordEditorPanel::onGlobalOctaveChanged (int octave) { octaveCombo->setSelectedIndex (octave + 2); }

// Here and in the next two methods a notification would come back as a click, and triggerClicked
// would write the trigger again.
void KWChordEditorPanel::onRootTriggerChanged (bool on) { rootTriggerButton->setToggleState (on, juce::dontSendNotification); }
void KWChordEditorPanel::onScaleTriggerChanged (bool on) { scaleTriggerButton->setToggleState (on, juce::dontSendNotification); }
void KWChordEditorPanel::onChordTriggerChanged (bool on) { chordTriggerButton->setToggleState (on, juce::dontSendNotification); }

// These three copy the complete set, not a difference, so the checks come out right whichever way
// the set was changed, undo included.
void KWChordEditorPanel::onRootsTriggeredChanged() { mirrorChecks (*rootsCombo, manager.dice.rootsTriggered.getValue()); }
void KWChordEditorPanel::onScalesTriggeredChanged() { mirrorChecks (*scalesCombo, manager.dice.scalesTriggered.getValue()); }
void KWChordEditorPanel::onChordsTriggeredChanged() { mirrorChecks (*chordsCombo, manager.dice.chordsTriggered.getValue()); }

//==================================================================================================
void KWChordEditorPanel::rewriteGeneratedChords (int what)
{
    // The argument picks the fields to overwrite in each chord: 0 sets root, scale and chord, 1
    // only the scale, 2 only the chord type. With 1, a pattern of varied roots and chord types
    // keeps both and just moves to the new scale.
    auto& dice = manager.dice;
    // A copy is edited and stored with one setValue at the end, so observers never see a
    // half-rewritten pattern and undo gets a single write.
    auto pattern = manager.sequencer.zadurOzazid.getValue();
    // Read from the dice model, not from the adapter, so a caller has to bring these up to date
    // first. The casts require indexes from 0 to 255.
    const auto root = (std::uint8_t) dice.root.getValue();
    const auto scale = (std::uint8_t) dice.scale.getValue();
    const auto chord = (std::uint8_t) dice.chord.getValue();

    for (auto& c : pattern)
    {
        if (what == 0)
            c.root = root;

        if (what != 2)
            c.scale = scale;

        if (what != 1)
            c.chord = chord;
    }

    manager.sequencer.zadurOzazid.setValue (pattern, notifyAndUndo);
}

void KWChordEditorPanel::checkableComboBoxSelectionChanged (KWCheckableComboBox* combo)
{
    auto& adapter = manager.dice.adapter;
    auto& dice = manager.dice;
    // The kind decides how far a choice reaches. It is read once, ahead of the writes, so the
    // branches below and the final test work from the same answer.
    const auto kind = adapter.getSelectionKind();
    const auto index = combo->getSelectedIndex();

    // One choice can write the adapter, the dice model and the whole pattern; the transaction
    // spans them so that they are undone together.
    KWUndoManager::ScopedTransaction transaction (manager.undoManager);
    // Has to precede the adapter writes, which are made with notifyOnly and so carry no undo flag.
    adapter.snapshotForUndo();

    if (combo == rootsCombo.get())
    {
        adapter.root.setValue (index, notifyOnly);

        // With the sequencer chord selected, choosing row 3 sets adapter.root and dice.root to 3,
        // and the rewrite at the end then gives root 3 to each generated chord. Scale and chord
        // type follow the same pattern below.
        if (kind == KWChordConfigurationAdapter::sequencerChordKind)
            dice.root.setValue (index, notifyAndUndo);
    }
    else if (combo == scalesCombo.get())
    {
        adapter.scale.setValue (index, notifyOnly);

        if (kind == KWChordConfigurationAdapter::sequencerChordKind)
            dice.scale.setValue (index, notifyAndUndo);
    }
    else if (combo == chordsCombo.get())
    {
        adapter.chord.setValue (index, notifyOnly);

        if (kind == KWChordConfigurationAdapter::sequencerChordKind)
            dice.chord.setValue (index, notifyAndUndo);
    }
    else if (combo == octaveCombo.get())
    {
        manager.sequencer.globalOctave.setValue (index - 2, notifyAndUndo);
    }
    else
    {
        return;
    }

    // Compares by order, so it relies on the enumerators: kinds up to sequencerChordKind rewrite
    // the pattern, later ones leave it alone. It must follow the writes above, because the rewrite
    // reads the dice model.
    if (kind <= KWChordConfigurationAdapter::sequencerChordKind)
        rewriteGeneratedChords (0);
}

void KWChordEditorPanel::checkableComboBoxItemChecked (KWCheckableComboBox* combo)
{
    auto& dice = manager.dice;
    // Unchecking the last row can write both the trigger and the set, and the two belong in one
    // undo step.
    KWUndoManager::ScopedTransaction transaction (manager.undoManager);

    // The rows already show the new set, so it is stored without notification.
    if (combo == rootsCombo.get())
    {
        const auto set = checkedSet<12> (*combo);

        // A trigger that is on needs at least one candidate, the same rule that triggerClicked
        // applies. If row 4 is the last one checked and the user clears it, the trigger goes off
        // first, with notification so that its button darkens, and then the empty set is stored.
        if (set.none() && dice.rootTrigger.getValue())
            dice.rootTrigger.setValue (false, notifyAndUndo);

        dice.rootsTriggered.setValue (set, undoOnly);
    }
    else if (combo == scalesCombo.get())
    {
        const auto set = checkedSet<42> (*combo);

        if (set.none() && dice.scaleTrigger.getValue())
            dice.scaleTrigger.setValue (false, notifyAndUndo);

        dice.scalesTriggered.setValue (set, undoOnly);
    }
    else if (combo == chordsCombo.get())
    {
        const auto set = checkedSet<52> (*combo);

        if (set.none() && dice.chordTrigger.getValue())
            dice.chordTrigger.setValue (false, notifyAndUndo);

        dice.chordsTriggered.setValue (set, undoOnly);
    }
}

void KWChordEditorPanel::checkableComboBoxAllToggled (KWCheckableComboBox* combo)
{
    // Any check at all counts as "not empty": with 3 of 12 roots checked this clears them, and the
    // next call checks all 12. The rows do not show the result yet, so the write notifies and the
    // on...TriggeredChanged methods update them.
    auto& dice = manager.dice;

    // All or nothing, one undo step of its own; the trigger switch is left as it is.
    if (combo == rootsCombo.get())
        dice.rootsTriggered.setValue (dice.rootsTriggered.getValue().none() ? std::bitset<12>().set() : std::bitset<12>(), notifyAndUndo);
    else if (combo == scalesCombo.get())
        dice.scalesTriggered.setValue (dice.scalesTriggered.getValue().none() ? std::bitset<42>().set() : std::bitset<42>(), notifyAndUndo);
    else if (combo == chordsCombo.get())
        dice.chordsTriggered.setValue (dice.chordsTriggered.getValue().none() ? std::bitset<52>().set() : std::bitset<52>(), notifyAndUndo);
}

template <typename Trigger, typename Set>
void KWChordEditorPanel::triggerClicked (juce::Button& button, Trigger& trigger, const Set& allowed)
{
    // JUCE has already flipped the button, so this is the state asked for, not the one the model
    // holds.
    const auto wanted = button.getToggleState();

    // Only switching on needs something to pick from; switching off is always allowed.
    if (wanted && allowed.getValue().none())
    {
        // Undoes the flip. With no roots checked and the trigger off, a click asks for on, is
        // refused here, and leaves both button and model off.
        button.setToggleState (trigger.getValue(), juce::dontSendNotification);
        return;
    }

    trigger.setValue (wanted, notifyAndUndo);
    // Read back from the model instead of reusing the wanted value, so the button ends up agreeing
    // with what was really stored.
    button.setToggleState (trigger.getValue(), juce::dontSendNotification);
}

void KWChordEditorPanel::buttonClicked (juce::Button* button)
{
    auto& dice = manager.dice;

    if (button == globalDiceButton.get())
    {
        // No transaction is opened and no pattern rewritten here, unlike for the two dice below.
        dice.diceGlobal();
    }
    else if (button == scaleDiceButton.get() || button == chordDiceButton.get())
    {
        const auto isScale = button == scaleDiceButton.get();
        // Taken before the dice run, so the test below judges the selection the user clicked with.
        const auto kind = dice.adapter.getSelectionKind();
        // Holds the roll and the pattern rewrite together as one undo step.
        KWUndoManager::ScopedTransaction transaction (manager.undoManager);

        // Comes before the rewrite, which takes its scale or chord type from the dice model.
        if (isScale)
            dice.diceScale();
        else
            dice.diceChord();

        // A step or a played chord was diced on its own: the generated pattern keeps its chords.
        if (kind <= KWChordConfigurationAdapter::sequencerChordKind)
            rewriteGeneratedChords (isScale ? 1 : 2);
    }
    else if (button == rootTriggerButton.get())
    {
        triggerClicked (*button, dice.rootTrigger, dice.rootsTriggered);
    }
    else if (button == scaleTriggerButton.get())
    {
        triggerClicked (*button, dice.scaleTrigger, dice.scalesTriggered);
    }
    else if (button == chordTriggerButton.get())
    {
        triggerClicked (*button, dice.chordTrigger, dice.chordsTriggered);
    }
    else if (button == searchButton.get())
    {
        // The button only opens: when the value is already true nothing is written, and a second
        // click does not close it.
        if (! manager.recognizerVisible.getValue())
            manager.recognizerVisible.setValue (true, notifyOnly);
    }
}

//==================================================================================================
juce::Rectangle<int> KWChordEditorPanel::getInversionsEditorBounds() const
{
    return KWLayout::proportional (getLocalBounds(), 0.0127f, 0.3253f, 0.3218f, 0.63f);
}

void KWChordEditorPanel::resized()
{
    const auto area = getLocalBounds();
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    // The die is a square limited by both dimensions, with fractions cut off: a 1000 by 400 panel
    // allows 80 by height and 70 by width, so the side is 70 and the corner lies at 472, 24.
    auto side = juce::jmin ((int) (0.2018f * H), (int) (0.07f * W));
    // Also turns a negative side into 0, which paint later takes as a sign to draw no glyph.
    side = side < 1 ? 0 : side;
    globalDiceButton->setBounds ((int) (0.4725f * W), (int) (0.0615f * H), side, side);

    // The four numbers are fractions of the panel for left, top, width and height.
    const auto place = [&area] (juce::Component& c, float x, float y, float w, float h)
    { c.setBounds (KWLayout::proportional (area, x, y, w, h)); };

    place (*rootsCombo, 0.0117f, 0.09f, 0.0634f, 0.1f);
    place (*rootTriggerButton, 0.0825f, 0.09f, 0.031f, 0.098f);
    place (*searchButton, 0.117f, 0.09f, 0.031f, 0.098f);
    place (*scalesCombo, 0.242f, 0.09f, 0.117f, 0.1f);
    place (*scaleDiceButton, 0.368f, 0.09f, 0.031f, 0.098f);
    place (*scaleTriggerButton, 0.407f, 0.09f, 0.031f, 0.098f);
    place (*octaveCombo, 0.63f, 0.09f, 0.0734f, 0.1f);
    place (*chordsCombo, 0.796f, 0.09f, 0.117f, 0.1f);
    place (*chordDiceButton, 0.923f, 0.09f, 0.031f, 0.098f);
    place (*chordTriggerButton, 0.962f, 0.09f, 0.031f, 0.098f);
    // The three editors share a row from 0.3253 to 0.9553 of the height. Across, they span about
    // 0.013 to 0.335, 0.340 to 0.662 and 0.666 to 1, so widening one means moving its neighbours.
    inversionsEditor->setBounds (getInversionsEditorBounds());
    place (*velocityEditor, 0.3399f, 0.3253f, 0.3216f, 0.63f);
    place (*arpTimeEditor, 0.666f, 0.3253f, 0.334f, 0.63f);
}

void KWChordEditorPanel::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.setColour (KWColours::textDim);
    g.setFont (fontBold (0.04f * H, 0.1f));

    // Each caption starts to the left of its combo: "Scale Type" covers 0.165 to 0.235 of the
    // width and the scale combo begins at 0.242. These positions are separate from those in
    // resized and have to be moved along with them.
    for (const auto& [text, x] : { std::pair<const char*, float> { "Scale Type", 0.165f },
                                   std::pair<const char*, float> { "Octave", 0.565f },
                                   std::pair<const char*, float> { "Chord Type", 0.72f } })
        g.drawFittedText (text, juce::Rectangle<float> (x * W, 0.084f * H, 0.07f * W, 0.105f * H).toNearestInt(), juce::Justification::centred, 1);

    const auto dice = globalDiceButton->getBounds().toFloat();
    // For the square that resized sets, this is simply the side.
    const auto a = juce::jmin (dice.getWidth(), 1.011f * dice.getHeight());

    if (a > 0.0f)
    {
        // The glyph is three times as wide as the button, so it spills over its edges. For a side
        // of 70 it is 210 wide, with its centre 19.4 to the left of and 16.2 below the button's
        // centre.
        const juce::Rectangle<float> glyph (dice.getX() + (dice.getWidth() - a) / 2.0f - a - 0.277f * dice.getHeight(),
                                            dice.getY() + (dice.getHeight() - a) / 2.0f - a + 0.232f * dice.getHeight(),
                                            3.0f * a,
                                            3.0f * a);
        iconDiceGlobal()->drawWithin (g, glyph, juce::RectanglePlacement::centred, 1.0f);
    }

    const auto reference = getLocalBounds().toFloat();
    // Narrower than the button by 0.0043 W on either side: a die of 70 on a panel 1000 wide casts
    // a shadow from 61.4.
    const auto diceShadow = dice.reduced (0.0043f * W, 0.0f).translated (0.0f, -0.00046f * H);
    drawRoundedShadow (g, diceShadow, reference, 0.2f, 16.0f, true);

    // Drawn by the parent because JUCE paints children after it, which puts the shadows beneath
    // the buttons.
    for (auto* b : { scaleTriggerButton.get(), searchButton.get(), chordDiceButton.get(), chordTriggerButton.get(), scaleDiceButton.get(), rootTriggerButton.get() })
        drawRoundedShadow (g, b->getBounds().toFloat(), reference, 0.2f, 16.0f, true);
}
