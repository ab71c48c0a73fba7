#include <gtest/gtest.h>

#include "editor/KWEditor.h"
#include "editor/KWHeaderPanel.h"
#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "panels/chord/KWChordEditorPanel.h"
#include "panels/chord/KWKeyboardPanel.h"
#include "panels/chord/KWNotePresetsPanel.h"
#include "panels/chord/KWPadsPanel.h"
#include "panels/sequencer/KWInfoPanel.h"
#include "panels/sequencer/KWPresetsPanel.h"
#include "panels/sequencer/KWRecognizerPanel.h"
#include "panels/sequencer/KWRhythmicPresetsPanel.h"
#include "panels/sequencer/KWSequencerPanel.h"
#include "panels/sequencer/KWSettingsPanel.h"
#include "panels/sequencer/KWTempoDialog.h"
#include "processor/KWProcessor.h"

using GuiTestKit::TestEditor;

namespace
{
constexpr int notifyOnly = 1;

/** The flag of overlay kind 1..7. */
KWValue<bool, DummyUndoManager>& flagOf (KWManager& m, int kind)
{
    switch (kind)
    {
        case 1:
            return m.settingsVisible;
        case 2:
            return m.presetsVisible;
        case 3:
            return m.infoVisible;
        case 4:
            return m.recognizerVisible;
        case 5:
            return m.tempoDialogVisible;
        case 6:
            return m.notePresetsVisible;
        default:
            return m.rhythmicPresetsVisible;
    }
}
} // namespace

TEST (KWMainView, LaysOutEveryChildAtTheDesignSize)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t;
    auto& view = t.mainView();
    ASSERT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 1024, 768));

    const struct
    {
        const char* name;
        juce::Component& child;
        juce::Rectangle<int> expected;
    } cases[] = {
        { "header", view.getHeader(), { 0, 7, 1024, 64 } },
        { "chord editor", view.getChordEditor(), { 0, 71, 1024, 305 } },
        { "sequencer panel", view.getSequencerPanel(), { 0, 378, 1024, 246 } },
        { "pads panel", view.getPadsPanel(), { 0, 371, 1024, 238 } },
        { "keyboard strip", view.getKeyboardPanel(), { 0, 611, 1024, 165 } },
        { "presets panel parked", view.getPresetsPanel(), { 1024, 81, 1024, 691 } },
        { "about box parked", view.getInfoPanel(), { 0, -637, 1024, 707 } },
        { "settings panel parked", view.getSettingsPanel(), { 1024, 77, 404, 683 } },
        { "recognizer panel parked", view.getRecognizerPanel(), { -1024, 81, 1024, 691 } },
        { "tempo dialog parked", view.getTempoDialog(), { 410, -31, 205, 100 } },
        { "note presets parked", view.getNotePresetsPanel(), { -5, 768, 1034, 295 } },
        { "rhythmic presets parked", view.getRhythmicPresetsPanel(), { -5, 768, 1034, 295 } },
        { "mask button", view.getMaskButton(), { 0, 0, 1024, 768 } },
        { "mask component", view.getMaskComponent(), { 0, 0, 1024, 7 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.child.getBounds(), c.expected);
    }

    // The strip's last rows lie below the view.
    EXPECT_GT (view.getKeyboardPanel().getBottom(), view.getHeight());
    EXPECT_TRUE (view.getSequencerPanel().isVisible());
    EXPECT_FALSE (view.getPadsPanel().isVisible());
    EXPECT_FALSE (view.getMaskButton().isVisible());
}

TEST (KWMainView, EachOverlayOpensAtItsRectangleAndClosesAgain)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t;
    auto& view = t.mainView();

    const struct
    {
        int kind;
        juce::Rectangle<int> open;
        bool maskButton;
    } cases[] = {
        { 1, { 614, 77, 404, 682 }, true },
        { 2, { 0, 81, 1024, 691 }, false },
        { 3, { 0, 69, 1024, 706 }, true },
        { 4, { 0, 81, 1024, 691 }, false },
        { 5, { 409, 76, 204, 99 }, true },
        { 6, { -5, 481, 1034, 295 }, false },
        { 7, { -5, 481, 1034, 295 }, false },
    };

    t.manager().sequencer.enabled.setValue (true, notifyOnly);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        flagOf (t.manager(), c.kind).setValue (true, notifyOnly);
        GuiTestKit::finishAnimations();

        auto* panel = view.getOverlayPanel (c.kind);
        EXPECT_EQ (view.getOpenKind(), c.kind);
        EXPECT_EQ (panel->getBounds(), c.open);
        EXPECT_TRUE (panel->isVisible());
        EXPECT_EQ (view.getMaskButton().isVisible(), c.maskButton);

        flagOf (t.manager(), c.kind).setValue (false, notifyOnly);
        GuiTestKit::finishAnimations();
        EXPECT_EQ (view.getOpenKind(), 0);
        EXPECT_EQ (panel->getBounds(), view.overlayTarget (c.kind, false));
        EXPECT_FALSE (view.getMaskButton().isVisible());
    }
}
