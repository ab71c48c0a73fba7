/*
 * Shows the keys of the sequencer's note progression as draggable tiles beside a grid of factory
 * presets, and turns clicks and drags into edits of that progression. The container reports tile
 * gestures through callbacks; the panel then changes a copy of the progression, writes it back
 * with undo and has the dice model roll the sequence notes. Tiles follow the model through the
 * bindings of connectModel, which lead to refreshSelectedKeys and setKeys. A drag reorders the
 * tiles at once and stores the order on release. While the progression is randomized, the
 * container is disabled and masked.
 */
#include "panels/overlays/KWNotePresetsPanel.h"

#include "core/KWFactoryTables.h"
#include "core/KWTheoryTables.h"
#include "processor/KWManager.h"
#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"
#include "uikit/KWIcons.h"
#include "uikit/KWLayout.h"

namespace
{
using KWWriteFlags::notifyAndUndo;
using KWWriteFlags::notifyOnly;

/** Scale degree 0..6 -> key in semitones, through the major scale. */
constexpr std::array<int, 7> majorScaleKeys { 0, 2, 4, 5, 7, 9, 11 };

// The octave is dropped: 61 gives the name at index 1. A key outside 0..127 yields an empty
// string, which also keeps a negative remainder from becoming an index.
juce::String sharpName (int key)
{
    if (key < 0 || key > 127)
        return {};

    return noteNames[(size_t) (key % 12)];
}

// Collects a preset's scale degrees as a set of semitones: degrees 0, 3 and 4 set bits 0, 5 and 7.
// The order and any repeats of the degrees are lost in the set. An unknown index gives an empty
// set, and a degree of 7 or more is skipped.
std::bitset<12> keysOfPreset (int index)
{
    std::bitset<12> mask;

    if (juce::isPositiveAndBelow (index, (int) factoryNotePresets.size()))
        for (auto degree : factoryNotePresets[(size_t) index])
            if (degree < majorScaleKeys.size())
                mask.set ((size_t) majorScaleKeys[degree]);

    return mask;
}
} // namespace

//==================================================================================================
/** One key of the order: its name, the note it plays small in the corner, and a copy button. The
    tile is the look of its own button.
*/
class KWNotePresetsPanel::ReorderableContainer::DraggableComponent : public juce::Component,
                                                                     public juce::LookAndFeel_V4
{
public:
    DraggableComponent()
    {
        duplicateButton.setLookAndFeel (this);
        // The tile also hears the button's mouse events, so entering or leaving the button updates
        // the tile's cursor and highlight.
        duplicateButton.addMouseListener (this, false);
        addAndMakeVisible (duplicateButton);
    }

    ~DraggableComponent() override
    {
        duplicateButton.removeMouseListener (this);
        // The tile is the button's look and feel, so the button has to let go of it before the
        // tile's base classes are destroyed.
        duplicateButton.setLookAndFeel (nullptr);
    }

    void mouseEnter (const juce::MouseEvent&) override
    {
        if (! isEnabled())
            return;

        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        // The fill colour in paint() depends on whether the mouse is over the tile, hence the
        // repaint on entering and leaving.
        repaint();
    }

    void mouseExit (const juce::MouseEvent&) override
    {
        if (! isEnabled())
            return;

        setMouseCursor (juce::MouseCursor::NormalCursor);
        repaint();
    }

    void paint (juce::Graphics& g) override
    {
        const auto w = (float) getWidth();
        const auto h = (float) getHeight();

        // Passing true counts the children too, so the tile stays highlighted while the pointer is
        // on the copy button.
        g.setColour (isMouseOverOrDragging (true) ? juce::Colour (0xff43417b) : KWColours::menuHighlight);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 0.2f * h);

        g.setColour (KWColours::text);
        g.setFont (fontBold (0.4f * h, 0.1f));
        g.drawText (keyName, getLocalBounds(), juce::Justification::centred, true);

        g.setColour (KWColours::text.withAlpha ((juce::uint8) 0x80));
        g.setFont (fontBold (0.2f * h, 0.1f));
        g.drawText (noteName, KWLayout::rounded (0.1f * w, 0.1f * h, 0.5f * w, 0.2f * h), juce::Justification::centredLeft, false);
    }

    void resized() override
    {
        const auto w = (float) getWidth();
        const auto h = (float) getHeight();
        duplicateButton.setBounds (KWLayout::rounded (0.7218f * w, 0.7143f * h, 0.203f * w, 0.203f * h));
    }

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool isDown) override
    {
        if (const auto* icon = iconCopy (isDown))
            icon->drawWithin (g, button.getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }

    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

    juce::TextButton duplicateButton;
    juce::String keyName;
    // Semitones above the root, wrapped to 0..11 by setKeys. This is the value getKeys hands back
    // for storing.
    int key = 0;
    juce::String noteName;
    // The pitch class that the key gives on the current root, 0..11; it serves the small label and
    // is not stored.
    int note = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableComponent)
};

//==================================================================================================
KWNotePresetsPanel::ReorderableContainer::ReorderableContainer() = default;

KWNotePresetsPanel::ReorderableContainer::~ReorderableContainer()
{
    // The tiles outlive this body as members, so they are detached first and cannot report to a
    // container that is being destroyed.
    for (auto& tile : tiles)
        tile->removeMouseListener (this);
}

// Makes tile i show keys[i]. Existing tiles are reused and relabelled, and tiles are added or
// dropped only at the end until the counts match. An empty list leaves no tiles.
void KWNotePresetsPanel::ReorderableContainer::setKeys (const std::vector<int>& keys, int root)
{
    while (tiles.size() < keys.size())
    {
        auto tile = std::make_unique<DraggableComponent>();
        tile->duplicateButton.addListener (this);
        // False limits this to events of the tile itself, so a drag or double click on the copy
        // button does not move or remove the key.
        tile->addMouseListener (this, false);
        addAndMakeVisible (*tile);
        tiles.push_back (std::move (tile));
    }

    while (tiles.size() > keys.size())
    {
        tiles.back()->removeMouseListener (this);
        tiles.pop_back();
    }

    for (size_t i = 0; i < keys.size(); ++i)
    {
        auto& tile = *tiles[i];
        const auto k = keys[i];
        tile.keyName = sharpName (k);
        tile.key = ((k % 12) + 12) % 12;
        // Adding 12 after the first remainder keeps the result in 0..11 even for negative input.
        // Root 9 with key 4 gives 13 and so note 1.
        tile.note = (((root + k) % 12) + 12) % 12;
        tile.noteName = sharpName (tile.note);
        tile.repaint();
    }

    // New tiles have no bounds yet, and a changed count may call for another tile size although
    // the container's own size is the same.
    resized();
}

// Reads the keys in the tiles' present order. A drag swaps the tiles themselves, so this is how
// storeKeyOrder learns the new order.
std::vector<int> KWNotePresetsPanel::ReorderableContainer::getKeys() const
{
    std::vector<int> keys;
    keys.reserve (tiles.size());

    for (const auto& tile : tiles)
        keys.push_back (tile->key);

    return keys;
}

// This accessor and the three after it do not check the index, which must be at least 0 and below
// the number of tiles.
juce::Component& KWNotePresetsPanel::ReorderableContainer::getTile (int index) const { return *tiles[(size_t) index]; }
juce::Button& KWNotePresetsPanel::ReorderableContainer::getDuplicateButton (int index) const { return tiles[(size_t) index]->duplicateButton; }
juce::String KWNotePresetsPanel::ReorderableContainer::getKeyName (int index) const { return tiles[(size_t) index]->keyName; }
juce::String KWNotePresetsPanel::ReorderableContainer::getNoteName (int index) const { return tiles[(size_t) index]->noteName; }

int KWNotePresetsPanel::ReorderableContainer::indexOf (const juce::Component* c) const
{
    for (size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i].get() == c)
            return (int) i;

    return -1;
}

// refreshSelectedKeys disables the container while the progression is randomized, and the drag,
// release and double-click handlers then do nothing.
bool KWNotePresetsPanel::ReorderableContainer::isLocked() const
{
    // isEnabled() is false as well while any parent is disabled.
    return ! isEnabled();
}

// Looks for the fewest tiles per row, and so the largest tiles, whose rows fit the height. With 12
// tiles and a width of 1000, five per row means three rows of 180 and needs 580; six per row means
// two rows of about 147 and needs about 323. A height of 400 therefore gets six per row.
void KWNotePresetsPanel::ReorderableContainer::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto n = (int) tiles.size();

    // Used when even ten per row does not fit: a side of 8 % plus two margins of 1 % still puts
    // ten tiles in the width.
    auto side = 0.08f * W;
    auto margin = 0.01f * W;

    for (int perRow = 5; perRow <= 10; ++perRow)
    {
        const auto m = perRow <= 8 ? 1.0f : 0.5f;
        // One tile and its two margins take an equal share of the width: at five per row, 20 %
        // less twice 1 % leaves a side of 18 %.
        const auto s = (100.0f / (float) perRow - 2.0f * m) * 0.01f * W;
        const auto g = m * 0.01f * W;
        // Division rounded up, so a partly filled last row counts in full: 12 tiles at five per
        // row make 3 rows.
        const auto rows = (n + perRow - 1) / perRow;

        if (H > (float) (rows + 1) * g + (float) rows * s)
        {
            side = s;
            margin = g;
            break;
        }
    }

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::wrap;
    box.alignContent = juce::FlexBox::AlignContent::flexStart;
    box.alignItems = juce::FlexBox::AlignItems::flexStart;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    // A grow factor of 0 keeps the tiles of a short last row from being stretched to fill it.
    for (auto& tile : tiles)
        box.items.add (juce::FlexItem (*tile)
                           .withWidth (side)
                           .withHeight (side)
                           .withMargin (juce::FlexItem::Margin (margin))
                           .withAlignSelf (juce::FlexItem::AlignSelf::flexStart)
                           .withFlex (0.0f, 1.0f));

    box.performLayout (getLocalBounds());
}

// Moves the dragged tile by whole tile widths from where the drag began. The target is worked out
// from dragStartIndex, which stays fixed, while draggedIndex follows the tile through the swaps;
// adding the offset to draggedIndex would count the same distance again on each event. Only
// horizontal movement counts, also when the tiles wrap onto several rows.
void KWNotePresetsPanel::ReorderableContainer::mouseDrag (const juce::MouseEvent& e)
{
    if (isLocked())
        return;

    // A negative draggedIndex means no drag is running, so the first drag event picks the tile and
    // later ones keep it.
    if (draggedIndex < 0)
    {
        const auto index = indexOf (e.eventComponent);

        if (index < 0)
            return;

        draggedIndex = dragStartIndex = index;
    }

    const auto tileWidth = tiles.empty() ? 0 : tiles.front()->getWidth();

    // A row never laid out has no width to measure a move by.
    if (tileWidth <= 0)
        return;

    const auto n = (int) tiles.size();
    const auto distance = juce::roundToInt (e.getOffsetFromDragStart().x);
    // Integer division drops the fraction towards zero: with tiles 60 wide and a start at 2, an
    // offset of 130 gives place 4, while -50 still gives 2. The clamp holds the tile at the first
    // or last place.
    const auto target = juce::jlimit (0, n - 1, dragStartIndex + distance / tileWidth);

    if (target == draggedIndex)
        return;

    // The tiles in between shift by one place each.
    while (draggedIndex < target)
    {
        // Swapping neighbours step by step keeps the others in order: moving A in A B C D to place
        // 2 gives B C A D, where one direct swap would give C B A D.
        std::swap (tiles[(size_t) draggedIndex], tiles[(size_t) draggedIndex + 1]);
        ++draggedIndex;
    }

    while (draggedIndex > target)
    {
        std::swap (tiles[(size_t) draggedIndex], tiles[(size_t) draggedIndex - 1]);
        --draggedIndex;
    }

    resized();
}

// Ends the drag and reports the order. It also runs after a plain click, so the receiver has to
// cope with an unchanged order, as storeKeyOrder does.
void KWNotePresetsPanel::ReorderableContainer::mouseUp (const juce::MouseEvent&)
{
    if (isLocked())
        return;

    draggedIndex = -1;

    if (onOrderChanged != nullptr)
        onOrderChanged();
}

void KWNotePresetsPanel::ReorderableContainer::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isLocked())
        return;

    const auto index = indexOf (e.eventComponent);

    if (index >= 0 && onTileDoubleClicked != nullptr)
        onTileDoubleClicked (index);
}

// Maps the clicked copy button to its tile's index. At maxTiles the click is ignored.
void KWNotePresetsPanel::ReorderableContainer::buttonClicked (juce::Button* button)
{
    if ((int) tiles.size() >= maxTiles)
        return;

    for (size_t i = 0; i < tiles.size(); ++i)
    {
        if (&tiles[i]->duplicateButton == button)
        {
            if (onTileButtonClicked != nullptr)
                onTileButtonClicked ((int) i);

            // Leaves the loop at once, since the callback can lead to setKeys, which changes the
            // vector being walked.
            return;
        }
    }
}

//==================================================================================================
KWNotePresetsPanel::KWNotePresetsPanel (KWManager& managerToUse)
    : manager (managerToUse), mask (KWColours::gridButton.withAlpha ((juce::uint8) 0xbf), 3.0f)
{
    for (int i = 0; i < numPresets; ++i)
    {
        auto& button = presetButtons[(size_t) i];
        button.setButtonText (degreesText (factoryNotePresets[(size_t) i]));
        button.setLookAndFeel (&gridLook);
        // The button listener applies the preset on a click; the mouse listener on the next line
        // is there for the double click, which hides the panel.
        button.addListener (this);
        button.addMouseListener (this, false);
        addAndMakeVisible (button);
    }

    addAndMakeVisible (container);
    // Added after the container, so the mask lies over the tiles when it is shown.
    addAndMakeVisible (mask);

    connectModel();
}

KWNotePresetsPanel::~KWNotePresetsPanel()
{
    for (auto& button : presetButtons)
    {
        button.removeMouseListener (this);
        button.setLookAndFeel (nullptr);
    }

    // These callbacks capture the panel, so they are cleared before its members go.
    container.onOrderChanged = nullptr;
    container.onTileButtonClicked = nullptr;
    container.onTileDoubleClicked = nullptr;
}

// Writes the degrees as Roman numerals two spaces apart: 0, 3 and 4 become "I  IV  V". Degrees of
// 7 or more are left out, as in keysOfPreset.
juce::String KWNotePresetsPanel::degreesText (const std::vector<std::uint8_t>& degrees)
{
    static const char* const numerals[] = { "I", "II", "III", "IV", "V", "VI", "VII" };
    juce::String text;

    for (auto degree : degrees)
        if (degree < 7)
            text << "  " << numerals[degree];

    return text.trim();
}

// Ties both directions together: model changes refresh the tiles and preset buttons, and the
// container's gestures become edits. The edit methods do not refresh the tiles themselves but rely
// on the noteProgression binding here.
void KWNotePresetsPanel::connectModel()
{
    manager.dice.absoluteChordRoot.bind (this, [this]
                                         { refreshSelectedKeys(); });
    manager.dice.root.bind (this, [this]
                            { refreshSelectedKeys(); });
    manager.sequencer.noteProgression.bind (this, [this]
                                            { refreshSelectedKeys(); });
    manager.sequencer.notePreset.bind (this, [this] (int preset)
                                       { onNotePresetChanged (preset); });

    container.onOrderChanged = [this]
    { storeKeyOrder(); };
    container.onTileButtonClicked = [this] (int index)
    { duplicateKey (index); };
    container.onTileDoubleClicked = [this] (int index)
    { removeKey (index); };
}

void KWNotePresetsPanel::refreshSelectedKeys()
{
    const auto progression = manager.sequencer.noteProgression.getValue();
    // Clamped to a pitch class before it is added to the keys for the note labels.
    const auto root = juce::jlimit (0, 11, manager.dice.root.getValue());

    container.setEnabled (! progression.randomize);
    mask.setVisible (progression.randomize);
    container.setKeys (std::vector<int> (progression.order.begin(), progression.order.end()), root);
    // The panel's own paint() shows or hides the drag hint depending on randomize, so the tiles'
    // repaints are not enough.
    repaint();
}

// Lights the button of the given preset and clears the rest; an index that matches no button
// clears them all. Without notification, showing a model change does not come back as a click and
// apply the preset again.
void KWNotePresetsPanel::onNotePresetChanged (int preset)
{
    for (int i = 0; i < numPresets; ++i)
        presetButtons[(size_t) i].setToggleState (i == preset, juce::dontSendNotification);
}

int KWNotePresetsPanel::presetIndexOf (const juce::Component* c) const
{
    for (int i = 0; i < numPresets; ++i)
        if (&presetButtons[(size_t) i] == c)
            return i;

    return -1;
}

void KWNotePresetsPanel::buttonClicked (juce::Button* button)
{
    const auto index = presetIndexOf (button);

    if (index >= 0)
        applyPreset (index);
}

// Hides the panel after a double click on a preset. Double clicks on the panel itself arrive here
// too and are filtered out by the index check.
void KWNotePresetsPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The clicks of the double click have applied the preset already.
    if (presetIndexOf (e.eventComponent) >= 0 && manager.notePresetsVisible.getValue())
        manager.notePresetsVisible.setValue (false, notifyOnly);
}

// Replaces the progression's notes and order with those of the preset. The transaction stays open
// across both writes and the roll, so choosing a preset is grouped as one undo step.
void KWNotePresetsPanel::applyPreset (int index)
{
    const auto keys = keysOfPreset (index);

    KWUndoManager::ScopedTransaction transaction (manager.undoManager);
    manager.sequencer.notePreset.setValue (index, notifyAndUndo);

    // A copy: nothing changes in the model until setValue writes it back.
    auto progression = manager.sequencer.noteProgression.getValue();
    progression.setNotes (keys);
    progression.order.clear();

    // Rebuilds the order from the set in ascending pitch, so any earlier arrangement or duplicated
    // key is gone: bits 0, 5 and 7 give the order 0, 5, 7.
    for (int k = 0; k < 12; ++k)
        if (keys.test ((size_t) k))
            progression.order.push_back (k);

    manager.sequencer.noteProgression.setValue (progression, notifyAndUndo);
    manager.dice.rollSequenceNotes();
}

// Stores the order left by a drag. The set of notes stays as it is, because rearranging neither
// adds nor removes a key.
void KWNotePresetsPanel::storeKeyOrder()
{
    const auto order = container.getKeys();
    auto progression = manager.sequencer.noteProgression.getValue();

    // A plain click on a tile ends up here as well; without this check it would record an undo
    // step and roll new notes. Comparing with both end iterators also covers different lengths.
    if (std::equal (order.begin(), order.end(), progression.order.begin(), progression.order.end()))
        return;

    KWUndoManager::ScopedTransaction transaction (manager.undoManager);
    progression.order.clear();

    // The capacity of order is treated as a fixed limit, so keys beyond it are dropped.
    for (auto k : order)
        if (progression.order.size() < progression.order.capacity())
            progression.order.push_back (k);

    manager.sequencer.noteProgression.setValue (progression, notifyAndUndo);
    manager.dice.rollSequenceNotes();
}

// Puts a second copy right behind the first: index 1 in 0, 4, 7 gives 0, 4, 4, 7. The set of notes
// already contains the key. An index outside the order or a full order leaves everything unchanged
// and opens no transaction.
void KWNotePresetsPanel::duplicateKey (int index)
{
    auto progression = manager.sequencer.noteProgression.getValue();
    auto& order = progression.order;

    if (! juce::isPositiveAndBelow (index, (int) order.size()) || order.size() >= order.capacity())
        return;

    KWUndoManager::ScopedTransaction transaction (manager.undoManager);
    order.insert (order.begin() + index + 1, order[(size_t) index]);
    manager.sequencer.noteProgression.setValue (progression, notifyAndUndo);
    manager.dice.rollSequenceNotes();
}

// Takes one entry out of the order, and the key out of the set of notes only with its last copy.
// In 0, 4, 4, 7 removing index 1 keeps 4 in the set; removing the other 4 clears it.
void KWNotePresetsPanel::removeKey (int index)
{
    auto progression = manager.sequencer.noteProgression.getValue();
    auto& order = progression.order;

    if (! juce::isPositiveAndBelow (index, (int) order.size()))
        return;

    KWUndoManager::ScopedTransaction transaction (manager.undoManager);

    // The last key stays: a progression always plays at least one.
    if (order.size() > 1)
    {
        const auto key = order[(size_t) index];

        // Has to count before the erase, while this entry is still included. The range check
        // matters because bitset::reset throws for a position of 12 or more.
        if (std::count (order.begin(), order.end(), key) == 1 && juce::isPositiveAndBelow (key, 12))
            progression.notes.reset ((size_t) key);

        order.erase (order.begin() + index);
    }

    manager.sequencer.noteProgression.setValue (progression, notifyAndUndo);
    manager.dice.rollSequenceNotes();
}

//==================================================================================================
float KWNotePresetsPanel::innerHeight() const
{
    // Leaves out a margin of 2 % at top and bottom: 500 gives 480. It equals h1 in resized().
    return (float) getHeight() - 2.0f * 0.02f * (float) getHeight();
}

// Splits the panel into two columns inside a margin r, with a gap on either side of the middle.
// For 1000 by 500, r is 10, each column is 485 wide and the right one starts at 505. paint() works
// out the same columns again, so a change here has to be made there too.
void KWNotePresetsPanel::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto r = 0.02f * H;
    const auto w1 = W - 2.0f * r;
    const auto h1 = H - 2.0f * r;
    const auto gap = 0.01f * H;

    const auto columnY = r + 0.1f * h1;
    const auto columnH = 0.9f * h1;
    const auto wL = w1 / 2.0f - gap;
    const auto wR = w1 / 2.0f - gap;
    const auto rightX = r + w1 / 2.0f + gap;

    const auto q = 0.01f * wL;
    // The last 8 % of the column's height is kept free for the hint that paint() writes below the
    // tiles.
    const juce::Rectangle<float> tiles (r + q, columnY + q, wL - 2.0f * q, columnH - 2.0f * q - 0.08f * columnH);
    container.setBounds (tiles.toNearestInt());
    mask.setBounds (tiles.toNearestInt());

    const auto p = 0.01f * wR;
    const juce::Rectangle<float> gridArea (rightX + p, columnY + p, wR - 2.0f * p, columnH - 2.0f * p);
    const auto wG = gridArea.getWidth();
    const auto hG = gridArea.getHeight();

    juce::Grid grid;
    using Track = juce::Grid::TrackInfo;

    for (int c = 0; c < 6; ++c)
        grid.templateColumns.add (Track (juce::Grid::Fr (1)));

    for (int row = 0; row < 3; ++row)
        grid.templateRows.add (Track (juce::Grid::Fr (1)));

    grid.columnGap = juce::Grid::Px (0.01f * wG);
    // Taken from the width like the column gap, so the buttons are spaced equally in both
    // directions.
    grid.rowGap = juce::Grid::Px (0.01f * wG);
    grid.justifyItems = juce::Grid::JustifyItems::stretch;
    grid.alignItems = juce::Grid::AlignItems::stretch;
    grid.justifyContent = juce::Grid::JustifyContent::stretch;
    grid.alignContent = juce::Grid::AlignContent::stretch;

    // Six presets per row, with grid lines counted from 1: preset 7 lands in row 2, column 2.
    for (int i = 0; i < numPresets; ++i)
        grid.items.add (juce::GridItem (presetButtons[(size_t) i]).withArea (i / 6 + 1, i % 6 + 1));

    grid.performLayout (gridArea.reduced (0.01f * wG).reduced (0.005f * hG).toNearestInt());
}

void KWNotePresetsPanel::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto r = 0.02f * H;
    const auto w1 = W - 2.0f * r;
    const auto h1 = innerHeight();
    const auto gap = 0.01f * H;
    const auto wL = w1 / 2.0f - gap;
    const auto wR = w1 / 2.0f - gap;
    const auto rightX = r + w1 / 2.0f + gap;

    g.fillAll (KWColours::panelDark);

    g.setColour (KWColours::gridButton);
    g.fillRoundedRectangle (0.03f * H, 0.015f * H, W - 0.06f * H, 0.946f * H, 0.015f * H);

    g.setColour (KWColours::panelDark);
    const auto divider = 0.004f * H;
    g.fillRect (juce::Rectangle<float> ((W - divider) / 2.0f, 0.0f, divider, H));

    g.setColour (KWColours::text);
    g.setFont (fontBold (0.045f * h1, 0.1f));
    g.drawText ("SELECTED KEYS", KWLayout::rounded (r, r, wL, 0.131f * h1), juce::Justification::centred, false);
    g.drawText ("FACTORY PRESETS", KWLayout::rounded (rightX, r, wR, 0.131f * h1), juce::Justification::centred, false);

    // The hint is left out while the progression is randomized, since the container is locked then
    // and ignores these gestures.
    if (! manager.sequencer.noteProgression.getValue().randomize)
    {
        g.setColour (juce::Colour (0xff6c6ca0));
        g.setFont (fontBold (0.042f * h1, 0.1f));
        g.drawText ("DRAG TO RE-ARRANGE, DOUBLE-CLICK TO REMOVE",
                    KWLayout::rounded (r + 0.02f * wL, r + 0.92f * h1 - 0.02f * H, 0.98f * wL, 0.08f * h1),
                    juce::Justification::centredLeft,
                    false);
    }
}

// Dims the whole panel when it is disabled. It has to happen here because the children would cover
// anything drawn in paint(). The randomize lock does not lead here, as it disables just the
// container.
void KWNotePresetsPanel::paintOverChildren (juce::Graphics& g)
{
    // isEnabled() is false as well while any parent is disabled.
    if (isEnabled())
        return;

    g.setColour (KWColours::panelDark.withAlpha ((juce::uint8) 0xcc));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 0.03f * (float) getHeight());
}
