/*
 * Drives the note presets overlay with clicks and drags and checks the progression, the preset
 * number, the tiles and the undo history behind it. A progression holds a play order, which may
 * repeat keys, and a set of twelve key bits; most edits have to keep the two in step. The fixture
 * sets the progression and opens the overlay, then waits until the tiles have a size. Tests read
 * the undo index after their setup writes and before the gesture, so that only the gesture is
 * counted. The last test lays out a tile container alone, without an editor.
 */
#include <gtest/gtest.h>

#include "core/KWFactoryTables.h"
#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "helpers/ScopedTempHome.h"
#include "panels/overlays/KWNotePresetsPanel.h"
#include "processor/KWProcessor.h"

namespace KWNotePresetsPanelTests
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;
using Container = KWNotePresetsPanel::ReorderableContainer;

using KWWriteFlags::notifyOnly;

/** A progression with the given play order, its key set made of the same keys. */
KWNoteProgression progressionOf (const std::vector<int>& order, bool randomize = false)
{
    // A repeated key adds another entry to the order but leaves its bit as it is. Keys must lie in
    // 0..11, since set throws for a position outside the bitset.
    KWNoteProgression p;
    p.notes.reset();
    p.order.clear();
    for (auto k : order)
    {
        p.notes.set ((size_t) k);
        p.order.push_back (k);
    }
    p.randomize = randomize;
    return p;
}

// Copied into a vector so that it can be compared with the literal lists in the tests.
std::vector<int> orderOf (const KWNoteProgression& p) { return { p.order.begin(), p.order.end() }; }

/** The editor with the note presets overlay open, the progression set before it opens. */
struct NotePresetsFixture
{
    // The order is captured by value because the setup function is a separate object handed to the
    // editor. The default of three different keys leaves room for removing, copying and moving
    // tiles.
    explicit NotePresetsFixture (const std::vector<int>& order = { 0, 5, 7 })
        : t (Variant::plugin, [order] (KWProcessor& p)
             {
                 p.manager.sequencer.enabled.setValue (true, notifyOnly);
                 p.manager.sequencer.noteProgression.setValue (progressionOf (order), notifyOnly);
                 p.manager.notePresetsVisible.setValue (true, notifyOnly); })
    {
        GuiTestKit::finishAnimations();
        // Tiles of width 0 would turn every drag into no movement, since dragTile measures in tile
        // widths.
        GuiTestKit::pumpUntil ([this]
                               { return panel().isShowing() && tiles().getNumTiles() > 0 && tiles().getTile (0).getWidth() > 0; });
    }

    KWManager& manager() const { return t.manager(); }
    KWNotePresetsPanel& panel() const { return t.mainView().getNotePresetsPanel(); }
    Container& tiles() const { return panel().getKeyTiles(); }
    std::vector<int> order() const { return orderOf (manager().sequencer.noteProgression.getValue()); }
    // One bit for each key, whatever the number of its copies in the order.
    std::bitset<12> keys() const { return manager().sequencer.noteProgression.getValue().notes; }

    /** Drags tile i horizontally by the given number of tile widths, in the container's frame. */
    void dragTile (int i, float widths) const
    {
        const auto& tile = tiles().getTile (i);
        const auto from = tile.getBounds().getCentre().toFloat();
        // With tiles 90 wide, 2.6 widths move the pointer 234 pixels to the right, and a negative
        // number moves it to the left.
        GuiTestKit::drag (tiles(), from, from + juce::Point<float> (widths * (float) tile.getWidth(), 0.0f), 10);
    }

    // Must stay above t: members are built in this order and destroyed in reverse, so the editor
    // lives entirely within the temporary home.
    ScopedTempHome home;
    TestEditor t;
};

TEST (KWNotePresetsPanel, CaptionsJoinTheNumeralsOfTheDegrees)
{
    EXPECT_EQ (KWNotePresetsPanel::degreesText ({ 0, 5, 6 }), "I  VI  VII");
    EXPECT_EQ (KWNotePresetsPanel::degreesText ({ 1, 2, 4, 5 }), "II  III  V  VI");
    EXPECT_EQ (KWNotePresetsPanel::degreesText ({ 7, 3, 200 }), "IV") << "values outside 0..6 are left out";
    EXPECT_EQ (KWNotePresetsPanel::degreesText ({}), "");
    // The tests below pick presets by index, up to 16, and rely on the table having that many
    // entries.
    ASSERT_EQ (factoryNotePresets.size(), 18u);
}

TEST (KWNotePresetsPanel, FactoryPresetSetsTheKeysInOneUndoStep)
{
    GUI_TEST_REQUIRE_DISPLAY();
    NotePresetsFixture f;
    ASSERT_EQ (f.panel().getPresetButton (0).getButtonText(), "I  VI  VII");
    ASSERT_EQ (f.panel().getPresetButton (16).getButtonText(), "III  IV  V");
    EXPECT_TRUE (f.panel().getPresetButton (3).getToggleState()) << "the model's preset is lit";

    // A generated pattern for the roll to deal new notes to.
    f.manager().dice.generateSequence (false);
    // Read after the pattern is generated, so that undoing the click leads back to this state and
    // the index counts the click alone.
    const auto before = f.manager().sequencer.noteProgression.getValue();
    const auto presetBefore = f.manager().sequencer.notePreset.getValue();
    const auto undoIndex = f.manager().undoManager.getIndex();

    GuiTestKit::click (f.panel().getPresetButton (9));
    // Keys are semitones above C: 2, 4, 7 and 9 are D, E, G and A, which is why the first tile is
    // named D below.
    EXPECT_EQ (f.order(), (std::vector<int> { 2, 4, 7, 9 }));
    EXPECT_EQ (f.keys(), std::bitset<12> ((1 << 2) | (1 << 4) | (1 << 7) | (1 << 9)));
    EXPECT_EQ (f.manager().sequencer.notePreset.getValue(), 9);
    EXPECT_TRUE (f.panel().getPresetButton (9).getToggleState());
    EXPECT_FALSE (f.panel().getPresetButton (3).getToggleState());
    EXPECT_EQ (f.manager().undoManager.getIndex(), undoIndex + 1) << "one transaction";
    ASSERT_EQ (f.tiles().getNumTiles(), 4);
    EXPECT_EQ (f.tiles().getKeyName (0), "D");

    // A single undo must bring back both the progression and the preset number, which holds only
    // if the click wrote them in the same transaction. The tiles follow, from four back to three.
    f.manager().undoManager.undo();
    EXPECT_EQ (f.manager().sequencer.noteProgression.getValue(), before);
    EXPECT_EQ (f.manager().sequencer.notePreset.getValue(), presetBefore);
    EXPECT_EQ (f.tiles().getNumTiles(), 3);
}

TEST (KWNotePresetsPanel, TilesNameTheirKeysAndTheNotesOverTheRoot)
{
    GUI_TEST_REQUIRE_DISPLAY();
    NotePresetsFixture f ({ 0, 4, 7 });
    // Changed while the overlay is open. The key names stay, while each note name moves up by two
    // semitones: 0 + 2 is D, 4 + 2 is F#, 7 + 2 is A.
    f.manager().dice.root.setValue (2, notifyOnly);

    ASSERT_EQ (f.tiles().getNumTiles(), 3);
    const char* keys[] = { "C", "E", "G" };
    const char* notes[] = { "D", "F#", "A" };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (f.tiles().getKeyName (i), keys[i]);
        EXPECT_EQ (f.tiles().getNoteName (i), notes[i]);
    }
}

TEST (KWNotePresetsPanel, DraggingATileMovesItByWholeTileWidths)
{
    GUI_TEST_REQUIRE_DISPLAY();

    struct Case
    {
        const char* name;
        int tile;
        float widths;
        std::vector<int> expected;
    };
    // All cases start from 0 2 4 5 7. In the first, tile 0 lands on index 0 + 2, as the fraction
    // is dropped. In the second, 2 - 5 is held at 0, and in the third, 1 + 9 is held at 4, the
    // last index.
    const Case cases[] = {
        { "right by 2.6 widths truncates to 2", 0, 2.6f, { 2, 4, 0, 5, 7 } },
        { "left past the start stops at 0", 2, -5.0f, { 4, 0, 2, 5, 7 } },
        { "right past the end stops at the last", 1, 9.0f, { 0, 4, 5, 7, 2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NotePresetsFixture f ({ 0, 2, 4, 5, 7 });
        const auto undoIndex = f.manager().undoManager.getIndex();
        const auto preset = f.manager().sequencer.notePreset.getValue();

        f.dragTile (c.tile, c.widths);
        EXPECT_EQ (f.order(), c.expected);
        EXPECT_EQ (f.tiles().getKeys(), c.expected);
        EXPECT_EQ (f.keys(), progressionOf ({ 0, 2, 4, 5, 7 }).notes) << "the key set stays";
        EXPECT_EQ (f.manager().sequencer.notePreset.getValue(), preset);
        // The drag sends a series of mouse events, yet the history grows by one step.
        EXPECT_EQ (f.manager().undoManager.getIndex(), undoIndex + 1);

        f.manager().undoManager.undo();
        EXPECT_EQ (f.order(), (std::vector<int> { 0, 2, 4, 5, 7 }));
    }

    // The first tile dragged left goes nowhere and records nothing; so does a plain click.
    NotePresetsFixture f ({ 0, 2, 4 });
    // The first tile is already at index 0, so moving it by -2 is held there and leaves the order
    // unchanged.
    const auto undoIndex = f.manager().undoManager.getIndex();
    f.dragTile (0, -2.0f);
    GuiTestKit::click (f.tiles().getTile (1), { 5.0f, 5.0f });
    EXPECT_EQ (f.order(), (std::vector<int> { 0, 2, 4 }));
    EXPECT_EQ (f.manager().undoManager.getIndex(), undoIndex);
}

TEST (KWNotePresetsPanel, CopyButtonDuplicatesUpToThirtyTwoKeys)
{
    GUI_TEST_REQUIRE_DISPLAY();
    NotePresetsFixture f ({ 0, 5, 7 });
    const auto undoIndex = f.manager().undoManager.getIndex();

    // The copy goes next to its original: copying tile 1 of 0 5 7 gives 0 5 5 7.
    GuiTestKit::click (f.tiles().getDuplicateButton (1));
    EXPECT_EQ (f.order(), (std::vector<int> { 0, 5, 5, 7 }));
    EXPECT_EQ (f.manager().undoManager.getIndex(), undoIndex + 1);
    ASSERT_EQ (f.tiles().getNumTiles(), 4);

    // One 0 followed by 31 fives makes 32 entries, the limit. The first key differs from the rest,
    // so a wrongly added copy of it would show in the order.
    std::vector<int> full (31, 5);
    full.insert (full.begin(), 0);
    f.manager().sequencer.noteProgression.setValue (progressionOf (full), notifyOnly);
    ASSERT_EQ (f.tiles().getNumTiles(), 32);
    GuiTestKit::pumpUntil ([&]
                           { return f.tiles().getDuplicateButton (0).isShowing(); });
    // Read again after the write above, so that only the click that follows is measured.
    const auto fullIndex = f.manager().undoManager.getIndex();

    GuiTestKit::click (f.tiles().getDuplicateButton (0));
    EXPECT_EQ (f.order(), full) << "a full order takes no copy";
    EXPECT_EQ (f.manager().undoManager.getIndex(), fullIndex);
}

TEST (KWNotePresetsPanel, DoubleClickRemovesATileAndTheKeyWithItsLastCopy)
{
    GUI_TEST_REQUIRE_DISPLAY();
    // Key 4 has two copies at indices 1 and 2. Removing index 1 moves the other copy there, so the
    // same index is clicked twice.
    NotePresetsFixture f ({ 0, 4, 4, 7 });

    GuiTestKit::doubleClick (f.tiles().getTile (1), { 5.0f, 5.0f });
    EXPECT_EQ (f.order(), (std::vector<int> { 0, 4, 7 }));
    EXPECT_TRUE (f.keys().test (4)) << "another copy of the key remains";

    GuiTestKit::doubleClick (f.tiles().getTile (1), { 5.0f, 5.0f });
    EXPECT_EQ (f.order(), (std::vector<int> { 0, 7 }));
    EXPECT_FALSE (f.keys().test (4)) << "the last copy takes the key with it";

    // Each removal is its own step: one undo brings back the second copy removed, not the first.
    f.manager().undoManager.undo();
    EXPECT_EQ (f.order(), (std::vector<int> { 0, 4, 7 }));

    // The only key stays.
    f.manager().sequencer.noteProgression.setValue (progressionOf ({ 9 }), notifyOnly);
    // The removal is refused, so an order with one key does not become empty through a double
    // click.
    GuiTestKit::doubleClick (f.tiles().getTile (0), { 5.0f, 5.0f });
    EXPECT_EQ (f.order(), (std::vector<int> { 9 }));
    EXPECT_TRUE (f.keys().test (9));
}

TEST (KWNotePresetsPanel, RandomOrderMasksTheTilesAndIgnoresDrags)
{
    GUI_TEST_REQUIRE_DISPLAY();
    NotePresetsFixture f ({ 0, 2, 4 });
    EXPECT_FALSE (f.panel().getMask().isVisible());
    EXPECT_TRUE (f.tiles().isEnabled());

    // The order is the same as before and only the random flag changes, so the mask and the
    // disabled tiles come from that flag alone.
    f.manager().sequencer.noteProgression.setValue (progressionOf ({ 0, 2, 4 }, true), notifyOnly);
    EXPECT_TRUE (f.panel().getMask().isVisible());
    EXPECT_EQ (f.panel().getMask().getBounds(), f.tiles().getBounds());
    EXPECT_FALSE (f.tiles().isEnabled());

    const auto undoIndex = f.manager().undoManager.getIndex();
    f.dragTile (0, 2.0f);
    EXPECT_EQ (f.order(), (std::vector<int> { 0, 2, 4 }));
    EXPECT_EQ (f.manager().undoManager.getIndex(), undoIndex);

    f.manager().sequencer.noteProgression.setValue (progressionOf ({ 0, 2, 4 }), notifyOnly);
    EXPECT_FALSE (f.panel().getMask().isVisible());
    // The same drag as above now moves key 0 two places. This shows that the random order held it
    // back before, not the gesture itself.
    f.dragTile (0, 2.0f);
    EXPECT_EQ (f.order(), (std::vector<int> { 2, 4, 0 }));
}

TEST (KWNotePresetsPanel, DoubleClickOnAPresetAppliesItAndClosesTheOverlay)
{
    GUI_TEST_REQUIRE_DISPLAY();
    NotePresetsFixture f;
    // Both effects come from one gesture: the keys of preset 5 are set and the visibility flag
    // goes off.
    GuiTestKit::doubleClick (f.panel().getPresetButton (5));
    EXPECT_EQ (f.order(), (std::vector<int> { 0, 2, 7 }));
    EXPECT_FALSE (f.manager().notePresetsVisible.getValue());
}

TEST (KWNotePresetsPanel, TileRowsTryFiveToTenPerRowThenFallBack)
{
    struct Case
    {
        const char* name;
        int width, height, tiles;
        float side;
    };
    // With n tiles per row the side is 100 / n - 2 percent of the width. Five per row give 90, but
    // 26 tiles then need six rows, 540 high, which is more than 400. Six per row give about 73.3
    // in five rows, about 367, which fits. At a height of 100 even ten per row need three rows of
    // 40, so the side stays at 8 percent, 40.
    const Case cases[] = {
        { "five per row fit", 500, 400, 10, 90.0f },
        { "26 tiles need six per row", 500, 400, 26, 500.0f * (100.0f / 6.0f - 2.0f) / 100.0f },
        { "nothing fits: 8 % tiles", 500, 100, 26, 40.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Container container;
        container.setSize (c.width, c.height);
        // The size depends on the number of tiles only, so every key can be 0.
        container.setKeys (std::vector<int> ((size_t) c.tiles, 0), 0);
        ASSERT_EQ (container.getNumTiles(), c.tiles);
        // Pixel widths are whole numbers, so 73.3 cannot be met exactly.
        EXPECT_NEAR (container.getTile (0).getWidth(), c.side, 1.0f);
        EXPECT_EQ (container.getTile (0).getWidth(), container.getTile (0).getHeight());
    }
}

} // namespace KWNotePresetsPanelTests
