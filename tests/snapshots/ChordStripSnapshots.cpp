/*
 * Pictures two parts of the editor in use: the keyboard strip with its slot row open while a key
 * is held, and the note presets overlay with fixed and with random order. Every case builds its
 * own temporary home and editor, and the callback from sizedTo prepares the model. Once the state
 * has settled, one picture is written of the part and one of the whole editor.
 */
#include <gtest/gtest.h>

#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/BlockDriver.h"
#include "helpers/GuiTestKit.h"
#include "helpers/ScopedTempHome.h"
#include "panels/chord/KWKeyboardPanel.h"
#include "panels/overlays/KWNotePresetsPanel.h"
#include "processor/KWProcessor.h"
#include "snapshots/SnapshotWriter.h"

namespace ChordStripSnapshots
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyOnly;

/** An editor size: the full and the collapsed one, and the smallest that its limits allow. */
struct Size
{
    bool collapsed;
    int width, height;
    // Ends up in the file names and is typed by hand, so it must be kept equal to width and
    // height.
    const char* name;
};
constexpr Size sizes[] = { { false, 1024, 768, "1024x768" }, { true, 820, 615, "820x615" } };
constexpr Size notePresetsSizes[] = { { false, 1024, 768, "1024x768" }, { true, 820, 615, "820x615" }, { false, 256, 192, "256x192" } };

// Builds the callback that prepares the processor for a test editor. The size and the sequencer
// flag are set first and more runs last, so more can build on these values or replace them. Both
// arguments are captured by value because the callback is used after this function has returned;
// an empty more is skipped.
std::function<void (KWProcessor&)> sizedTo (const Size& size, const std::function<void (KWProcessor&)>& more)
{
    return [size, more] (KWProcessor& p)
    {
        p.manager.collapsed.setValue (size.collapsed, notifyOnly);
        p.manager.editorBounds.setValue ({ 0, 0, size.width, size.height }, notifyOnly);
        p.manager.sequencer.enabled.setValue (true, notifyOnly);
        if (more != nullptr)
            more (p);
    };
}

TEST (SnapshotKeyboardPanel, SlotRowOpenWithAChordSounding)
{
    for (const auto variant : { Variant::plugin, Variant::standalone })
    {
        for (const auto& size : sizes)
        {
            // Declared before the editor, so that it stands before the processor is built and goes
            // only after the processor is destroyed.
            ScopedTempHome home;
            TestEditor t (variant, sizedTo (size, [] (KWProcessor& p)
                                            {
                                                auto& presets = p.manager.presetsManager;
                                                // The numbers 0, 6 and 3 are neither adjacent nor in
                                                // order, so the row is pictured with gaps between
                                                // its presets.
                                                presets.saveSequencerPreset ("a", 0);
                                                presets.saveSequencerPreset ("b", 6);
                                                presets.saveSequencerPreset ("c", 3); }));
            auto& strip = t.mainView().getKeyboardPanel();
            GuiTestKit::pumpUntil ([&]
                                   { return strip.isShowing(); });
            GuiTestKit::click (*GuiTestKit::findButtonByText (strip, "PRESETS"));
            GuiTestKit::finishAnimations();

            // Blocks run only when the test asks for them. One follows each mouse event, so the
            // processor gets to handle the pressed or released key before the test goes on.
            BlockDriver driver (t.processor(), 512);
            driver.run (1);
            auto& keyboard = strip.getKeyboard();
            const auto key = keyboard.getRectangleForKey (64);
            // Key 64 is an E, a white key. At 0.8 of the height the point lies near the key's
            // lower end, below the usual reach of the black keys.
            const juce::Point<float> at (key.getCentreX(), 0.8f * (float) keyboard.getHeight());
            GuiTestKit::mouseDown (keyboard, at);
            driver.run (1);
            // The name fades in and the key lights up independently, so the picture waits for
            // both.
            ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                                { return strip.getChordNameLabel().findColour (juce::Label::textColourId).getAlpha() == 255
                                                         && keyboard.isKeyLit (64); }));

            const auto name = juce::String ("keyboard-strip-") + GuiTestKit::nameOf (variant) + "-" + size.name;
            EXPECT_TRUE (SnapshotWriter::write (strip, name));
            EXPECT_TRUE (SnapshotWriter::write (t.editor(), name + "-editor"));

            // The key is released and one more block run, so that the note does not stay held when
            // the editor is torn down.
            GuiTestKit::mouseUp (keyboard, at);
            driver.run (1);
        }
    }
}

TEST (SnapshotNotePresetsPanel, OverlayWithTilesAndWithRandomOrder)
{
    for (const auto randomize : { false, true })
    {
        for (const auto& size : notePresetsSizes)
        {
            ScopedTempHome home;
            TestEditor t (Variant::plugin, sizedTo (size, [randomize] (KWProcessor& p)
                                                    {
                                                        KWNoteProgression progression;
                                                        // Whatever a new progression holds by default is
                                                        // cleared, so that the picture shows just the notes
                                                        // set below.
                                                        progression.notes.reset();
                                                        progression.order.clear();
                                                        // The 7 comes twice on purpose of the picture: order
                                                        // gets seven entries, while notes, which holds one
                                                        // flag per pitch, ends with six set.
                                                        for (int k : { 0, 4, 7, 7, 9, 2, 11 })
                                                        {
                                                            progression.notes.set ((size_t) k);
                                                            progression.order.push_back (k);
                                                        }
                                                        progression.randomize = randomize;
                                                        p.manager.dice.root.setValue (2, notifyOnly);
                                                        p.manager.sequencer.noteProgression.setValue (progression, notifyOnly);
                                                        p.manager.sequencer.notePreset.setValue (-1, notifyOnly);
                                                        p.manager.notePresetsVisible.setValue (true, notifyOnly); }));
            GuiTestKit::finishAnimations();
            ASSERT_EQ (t.editor().getWidth(), size.width);
            auto& panel = t.mainView().getNotePresetsPanel();
            ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                                { return panel.isShowing(); }));

            // Both passes use the same sizes, so without the "random-" part the second would write
            // over the pictures of the first.
            const auto name = juce::String ("note-presets-") + (randomize ? "random-" : "") + size.name;
            EXPECT_TRUE (SnapshotWriter::write (panel, name));
            EXPECT_TRUE (SnapshotWriter::write (t.editor(), name + "-editor"));
        }
    }
}

} // namespace ChordStripSnapshots
