/*
 * Brings the keyboard strip and the note presets overlay into a chosen state and writes pictures
 * of them, at both editor sizes. The only checks are that the state is reached and that each
 * picture is written; no pixels are compared. sizedTo builds the setup function that TestEditor
 * receives, which writes size, bounds and sequencer state into the processor's manager, followed
 * by whatever one test adds. Each combination gets its own temporary home and editor, so presets
 * saved in one round do not appear in the next.
 */
#include <gtest/gtest.h>

#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/BlockDriver.h"
#include "helpers/GuiTestKit.h"
#include "helpers/ScopedTempHome.h"
#include "panels/chord/KWKeyboardPanel.h"
#include "panels/chord/KWNotePresetsPanel.h"
#include "processor/KWProcessor.h"

namespace SnapshotChordStripTests
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyOnly;

/** The full size and the collapsed size of the editor. */
struct Size
{
    // Goes into manager.collapsed and also picks the bounds in sizedTo.
    bool collapsed;
    // Serves only as the end of the picture names. sizedTo spells out the same numbers itself, so
    // a change of size has to be made in both places.
    const char* name;
};
constexpr Size sizes[] = { { false, "1024x768" }, { true, "820x615" } };

// The returned function holds copies of size and more, so it stays valid after the arguments are
// gone.
std::function<void (KWProcessor&)> sizedTo (const Size& size, const std::function<void (KWProcessor&)>& more)
{
    return [size, more] (KWProcessor& p)
    {
        p.manager.collapsed.setValue (size.collapsed, notifyOnly);
        p.manager.editorBounds.setValue (size.collapsed ? juce::Rectangle<int> (0, 0, 820, 615) : juce::Rectangle<int> (0, 0, 1024, 768), notifyOnly);
        p.manager.sequencer.enabled.setValue (true, notifyOnly);
        // An empty function is skipped. It runs last, so a test can override any value set above.
        if (more != nullptr)
            more (p);
    };
}

TEST (SnapshotKeyboardPanel, SlotRowOpenWithAChordSounding)
{
    GUI_TEST_REQUIRE_SNAPSHOT_DIR();
    GUI_TEST_REQUIRE_DISPLAY();

    for (const auto variant : { Variant::plugin, Variant::standalone })
    {
        for (const auto& size : sizes)
        {
            // Declared before the editor, so it is in place when the presets are saved and is
            // destroyed after the editor.
            ScopedTempHome home;
            TestEditor t (variant, sizedTo (size, [] (KWProcessor& p)
                                            {
                                                auto& presets = p.manager.presetsManager;
                                                presets.saveSequencerPreset ("a", 0);
                                                presets.saveSequencerPreset ("b", 6);
                                                presets.saveSequencerPreset ("c", 3); }));
            auto& strip = t.mainView().getKeyboardPanel();
            GuiTestKit::pumpUntil ([&]
                                   { return strip.isShowing(); });
            GuiTestKit::click (*GuiTestKit::findButtonByText (strip, "PRESETS"));
            GuiTestKit::finishAnimations();

            BlockDriver driver (t.processor(), 512);
            driver.run (1);
            auto& keyboard = strip.getKeyboard();
            const auto key = keyboard.getRectangleForKey (64);
            // Key 64 is an E, a white key. Four fifths of the way down keeps the press away from
            // the end where the black keys lie.
            const juce::Point<float> at (key.getCentreX(), 0.8f * (float) keyboard.getHeight());
            GuiTestKit::mouseDown (keyboard, at);
            driver.run (1);
            // An alpha of 255 means that the chord name has fully faded in, so the picture does
            // not catch it halfway. The key must be lit as well. A timeout ends the whole test,
            // including the combinations still to come.
            ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                                { return strip.getChordNameLabel().findColour (juce::Label::textColourId).getAlpha() == 255
                                                         && keyboard.isKeyLit (64); }));

            // For the collapsed size the name ends in "-820x615", and the picture of the whole
            // editor adds "-editor" to that.
            const auto name = juce::String ("keyboard-strip-") + GuiTestKit::nameOf (variant) + "-" + size.name;
            EXPECT_TRUE (GuiTestKit::writeSnapshot (strip, name));
            EXPECT_TRUE (GuiTestKit::writeSnapshot (t.editor(), name + "-editor"));

            // The key is released and the processor run once more, so no note is still held when
            // the driver and the editor go away.
            GuiTestKit::mouseUp (keyboard, at);
            driver.run (1);
        }
    }
}

TEST (SnapshotNotePresetsPanel, OverlayWithTilesAndWithRandomOrder)
{
    GUI_TEST_REQUIRE_SNAPSHOT_DIR();
    GUI_TEST_REQUIRE_DISPLAY();

    for (const auto randomize : { false, true })
    {
        for (const auto& size : sizes)
        {
            ScopedTempHome home;
            TestEditor t (Variant::plugin, sizedTo (size, [randomize] (KWProcessor& p)
                                                    {
                                                        KWNoteProgression progression;
                                                        // Emptied first, so that the progression holds the
                                                        // keys below and no defaults.
                                                        progression.notes.reset();
                                                        progression.order.clear();
                                                        // Key 7 comes twice: the order gets seven entries
                                                        // while the key set has six bits, so the picture
                                                        // shows one key on two tiles.
                                                        for (int k : { 0, 4, 7, 7, 9, 2, 11 })
                                                        {
                                                            progression.notes.set ((size_t) k);
                                                            progression.order.push_back (k);
                                                        }
                                                        progression.randomize = randomize;
                                                        p.manager.dice.root.setValue (2, notifyOnly);
                                                        p.manager.sequencer.noteProgression.setValue (progression, notifyOnly);
                                                        // Factory presets are numbered from 0, so -1 matches
                                                        // none of them.
                                                        p.manager.sequencer.notePreset.setValue (-1, notifyOnly);
                                                        p.manager.notePresetsVisible.setValue (true, notifyOnly); }));
            GuiTestKit::finishAnimations();
            auto& panel = t.mainView().getNotePresetsPanel();
            ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                                { return panel.isShowing(); }));

            const auto name = juce::String ("note-presets-") + (randomize ? "random-" : "") + size.name;
            EXPECT_TRUE (GuiTestKit::writeSnapshot (panel, name));
            EXPECT_TRUE (GuiTestKit::writeSnapshot (t.editor(), name + "-editor"));
        }
    }
}

} // namespace SnapshotChordStripTests
