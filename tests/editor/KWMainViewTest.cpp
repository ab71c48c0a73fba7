/*
 * Drives a complete editor to check how the main view arranges its panels and moves its overlays.
 * Most tests build a TestEditor, set a visibility flag on the manager and then look at the view,
 * which reacts to the flag by opening, sliding or closing a panel. Overlays are numbered from 1 to
 * 7, with 0 for none open, and at most one is open at a time. Final bounds are compared only after
 * the animations have ended, while the snapshot checks need a slide still under way. The last two
 * tests simulate file drags and follow a WAV file to the recognizer.
 */
#include <gtest/gtest.h>

#include "editor/KWEditor.h"
#include "editor/KWHeaderPanel.h"
#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "helpers/OverlayFlags.h"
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
#include "panels/sequencer/KWSequencerPanel.h"
#include "processor/KWProcessor.h"

namespace KWMainViewTests
{
using GuiTestKit::TestEditor;

using KWWriteFlags::notifyOnly;

using OverlayFlags::flagOf;

TEST (KWMainView, LaysOutEveryChildAtTheDesignSize)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t;
    auto& view = t.mainView();
    // The rectangles below are exact pixels for this size, so with any other size they would all
    // fail for the wrong reason.
    ASSERT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 1024, 768));

    // The rows hold references to the live children, so the bounds are read in the loop and not
    // when the table is built. Parked does not always mean wholly outside the view: the about box
    // ends at -637 + 707 = 70 and the tempo dialog at -31 + 100 = 69, both within the header's
    // band from 7 to 71. The side panels start exactly at 1024 or end at 0, and the lower ones
    // start at 768.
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
    // Sequencer and pads occupy nearly the same area, 378 to 624 and 371 to 609, so only one of
    // them is shown. A new editor starts with the sequencer.
    EXPECT_TRUE (view.getSequencerPanel().isVisible());
    EXPECT_FALSE (view.getPadsPanel().isVisible());
    EXPECT_FALSE (view.getMaskButton().isVisible());
}

TEST (KWMainView, EachOverlayOpensAtItsRectangleAndClosesAgain)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t;
    auto& view = t.mainView();

    // These are the rectangles reached by an animation. The tempo dialog ends at 409, 76 with a
    // size of 204 by 99 here, while an editor that opens with it already showing puts it at 410,
    // 77 with 205 by 100. The two tables are therefore kept apart.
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
        // Only the flag is set, as the rest of the program would do it; the view has to follow by
        // itself.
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
        // The closed place is taken from the view's own calculation. Its numbers are pinned by the
        // parked rows of the layout test above.
        EXPECT_EQ (panel->getBounds(), view.overlayTarget (c.kind, false));
        EXPECT_FALSE (view.getMaskButton().isVisible());
    }
}

// Relies on the fixed number of children, the same fourteen that the layout test lists. Another
// permanent child would make this true even at rest, so the number has to grow with the view.
bool hasSnapshotProxy (KWMainView& view)
{
    // The view has fourteen children of its own; the animator adds its image of a panel beside
    // them while a snapshot slides.
    return view.getNumChildComponents() > 14;
}

// Makes a real mono recording of a quarter of a second for the recognizer to work on: 11025
// samples at 44100 Hz holding 110 cycles of a 440 Hz sine at half scale.
juce::File writeWavFile (const juce::File& folder, const juce::String& name)
{
    const auto file = folder.getChildFile (name);
    // An output stream appends to an existing file, so a leftover of the same name would corrupt
    // the recording.
    file.deleteFile();

    juce::WavAudioFormat wav;
    // The writer takes ownership of the stream. Both are released when the function returns, which
    // completes the WAV header and closes the file, so callers get a finished file.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));

    juce::AudioBuffer<float> tone (1, 44100 / 4);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, 0.5f * std::sin ((float) i * 440.0f * juce::MathConstants<float>::twoPi / 44100.0f));

    writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    return file;
}

TEST (KWMainView, OpeningTheSettingsWhileTheAboutBoxIsOpenSlidesItOut)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t;
    auto& view = t.mainView();
    auto& m = t.manager();

    // The about box must be fully open before the settings are requested; otherwise the checks
    // below would mix its opening slide with its closing one.
    m.infoVisible.setValue (true, notifyOnly);
    GuiTestKit::finishAnimations();
    ASSERT_EQ (view.getOpenKind(), 3);

    m.settingsVisible.setValue (true, notifyOnly);
    // No messages are pumped between setting the flag and this check, so the other overlay's flag
    // has to be cleared within the same call.
    EXPECT_FALSE (m.infoVisible.getValue());
    EXPECT_EQ (view.getOpenKind(), 1);
    EXPECT_TRUE (view.getMaskButton().isVisible());

    // Both slide with a snapshot: the real panels are hidden meanwhile.
    EXPECT_TRUE (GuiTestKit::isAnimating (view.getSettingsPanel()));
    // The about box is no longer the open overlay but is still on its way out, so open kind and
    // animation are separate states.
    EXPECT_TRUE (GuiTestKit::isAnimating (view.getInfoPanel()));
    EXPECT_FALSE (view.getSettingsPanel().isVisible());
    EXPECT_TRUE (hasSnapshotProxy (view));

    // Waits for both slides, because the checks below read the final bounds of each panel and
    // expect its snapshot to be gone.
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return ! GuiTestKit::isAnimating (view.getSettingsPanel()) && ! GuiTestKit::isAnimating (view.getInfoPanel()); }));
    EXPECT_TRUE (view.getSettingsPanel().isVisible());
    EXPECT_EQ (view.getSettingsPanel().getBounds(), view.overlayTarget (1, true));
    EXPECT_EQ (view.getInfoPanel().getBounds(), view.overlayTarget (3, false));
    EXPECT_FALSE (hasSnapshotProxy (view));
}

// Covers the cases that depart from the snapshot rule. The presets panel is itself visible while
// it slides in and uses a snapshot only on the way out; the tempo dialog is checked as it opens.
TEST (KWMainView, PresetsSlideInThemselvesAndTheTempoDialogNeverUsesASnapshot)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t;
    auto& view = t.mainView();

    t.manager().presetsVisible.setValue (true, notifyOnly);
    EXPECT_TRUE (view.getPresetsPanel().isVisible());
    EXPECT_FALSE (hasSnapshotProxy (view));
    GuiTestKit::finishAnimations();

    t.manager().presetsVisible.setValue (false, notifyOnly);
    EXPECT_TRUE (hasSnapshotProxy (view));
    // The outgoing snapshot has to be gone before the dialog opens, since hasSnapshotProxy looks
    // only at the number of children and cannot tell whose image it found.
    GuiTestKit::finishAnimations();

    t.manager().tempoDialogVisible.setValue (true, notifyOnly);
    EXPECT_TRUE (view.getTempoDialog().isVisible());
    EXPECT_FALSE (hasSnapshotProxy (view));
    GuiTestKit::finishAnimations();
}

TEST (KWMainView, ClicksOutsideAnOpenOverlayCloseItButTheHeaderStillGetsItsClicks)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t;
    auto& view = t.mainView();
    auto& m = t.manager();

    // Counts the mouse releases that reach the header, which shows that the mask button does not
    // swallow them while an overlay is open.
    struct HeaderClicks : juce::MouseListener
    {
        void mouseUp (const juce::MouseEvent&) override { ++count; }
        int count = 0;
    } headerClicks;
    // The false leaves out events of the header's children, so a click that hit one of its buttons
    // would not be counted.
    view.getHeader().addMouseListener (&headerClicks, false);

    // These three are the overlays that bring up the mask button.
    for (auto* flag : { &m.settingsVisible, &m.tempoDialogVisible, &m.infoVisible })
    {
        flag->setValue (true, notifyOnly);
        GuiTestKit::finishAnimations();
        ASSERT_TRUE (view.getMaskButton().isVisible());

        // The point is in the header's own coordinates; in the view it lies 7 pixels lower, at
        // (250, 39).
        GuiTestKit::click (view.getHeader(), { 250.0f, 32.0f }); // a spot between the logo and "Reset"
        EXPECT_TRUE (flag->getValue()) << "a click on the header does not close the overlay";

        // The lower left of the view lies outside every one of the three panels.
        GuiTestKit::click (view, { 20.0f, 700.0f });
        // The flag and the open kind change with the click itself. Only the slide takes time, and
        // it is finished before the next overlay opens.
        EXPECT_FALSE (flag->getValue());
        EXPECT_EQ (view.getOpenKind(), 0);
        EXPECT_FALSE (view.getMaskButton().isVisible());
        GuiTestKit::finishAnimations();
    }

    // One header click in each of the three passes; the clicks on the view must not add to the
    // count.
    EXPECT_EQ (headerClicks.count, 3);
    // The listener is declared after the editor and so is destroyed before it. Left registered,
    // the header would hold a pointer to a dead object.
    view.getHeader().removeMouseListener (&headerClicks);

    // The about box closes from anywhere on it, the settings from its close button.
    m.infoVisible.setValue (true, notifyOnly);
    GuiTestKit::finishAnimations();
    GuiTestKit::click (view.getInfoPanel(), { 500.0f, 300.0f });
    EXPECT_FALSE (m.infoVisible.getValue());
    GuiTestKit::finishAnimations();

    m.settingsVisible.setValue (true, notifyOnly);
    GuiTestKit::finishAnimations();
    // Clicks the button itself, as the settings panel has controls of its own and is not expected
    // to close from any spot.
    GuiTestKit::click (view.getSettingsPanel().getCloseButton());
    EXPECT_FALSE (m.settingsVisible.getValue());
    EXPECT_EQ (view.getOpenKind(), 0);
}

// The lower overlays, the pads and the sequencer compete for the same part of the view. The steps
// build on one another: each block starts from the sequencer state the one before it left behind.
TEST (KWMainView, PadsAndTheSequencerSwitchCloseTheLowerOverlays)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t;
    auto& view = t.mainView();
    auto& m = t.manager();
    auto& chordName = view.getKeyboardPanel().getChordNameLabel();
    m.sequencer.enabled.setValue (true, notifyOnly);

    for (auto* flag : { &m.notePresetsVisible, &m.rhythmicPresetsVisible })
    {
        flag->setValue (true, notifyOnly);
        GuiTestKit::finishAnimations();
        // Showing the pads has to close the overlay, hide the sequencer panel and bring up the
        // chord name, all before any message is pumped.
        m.padsVisible.setValue (true, notifyOnly);
        EXPECT_FALSE (flag->getValue());
        EXPECT_EQ (view.getOpenKind(), 0);
        EXPECT_TRUE (view.getPadsPanel().isVisible());
        EXPECT_FALSE (view.getSequencerPanel().isVisible());
        EXPECT_TRUE (chordName.isVisible());
        // Hiding the pads again restores the starting state for the second flag.
        m.padsVisible.setValue (false, notifyOnly);
        GuiTestKit::finishAnimations();
    }

    // The sequencer switched off closes the note presets (through the sequencer panel) and the
    // rhythmic presets (the view itself).
    m.notePresetsVisible.setValue (true, notifyOnly);
    // The sequencer stays off after this line, and the next overlay is opened in that state.
    m.sequencer.enabled.setValue (false, notifyOnly);
    EXPECT_FALSE (m.notePresetsVisible.getValue());
    m.notePresetsVisible.setValue (true, notifyOnly);
    m.rhythmicPresetsVisible.setValue (true, notifyOnly);
    EXPECT_FALSE (m.notePresetsVisible.getValue()) << "one overlay at a time";
    // It is switched on first because it is still off from above; only then is the second call a
    // real change from on to off with the rhythmic presets open.
    m.sequencer.enabled.setValue (true, notifyOnly);
    m.sequencer.enabled.setValue (false, notifyOnly);
    EXPECT_FALSE (m.rhythmicPresetsVisible.getValue());
    EXPECT_EQ (view.getOpenKind(), 0);

    // Pads hidden with the sequencer off hides the chord name; with it on nothing changes.
    m.padsVisible.setValue (true, notifyOnly);
    // Showing and then hiding the pads is what triggers the update of the chord name. The
    // sequencer is still off here.
    m.padsVisible.setValue (false, notifyOnly);
    EXPECT_FALSE (chordName.isVisible());
    m.sequencer.enabled.setValue (true, notifyOnly);
    m.padsVisible.setValue (true, notifyOnly);
    m.padsVisible.setValue (false, notifyOnly);
    // The name was hidden a few lines earlier, so this also shows that it comes back once the
    // sequencer is on.
    EXPECT_TRUE (chordName.isVisible());
}

// Covers flags that are already true when an editor starts. Overlays 1 to 3 must have their flag
// cleared, while 4 to 7 must be found open, at once and without a slide.
TEST (KWMainView, ANewEditorReopensTheBoundOverlaysAndResetsTheOthers)
{
    GUI_TEST_REQUIRE_DISPLAY();

    // The open rectangle is left empty for overlays that do not reopen; the bounds check skips
    // those rows.
    const struct
    {
        int kind;
        bool reopens;
        juce::Rectangle<int> open;
    } cases[] = {
        { 1, false, {} },
        { 2, false, {} },
        { 3, false, {} },
        { 4, true, { 0, 81, 1024, 691 } },
        { 5, true, { 410, 77, 205, 100 } },
        { 6, true, { -5, 481, 1034, 295 } },
        { 7, true, { -5, 481, 1034, 295 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        // The callback receives the processor directly, because t cannot be used for access to the
        // manager before its constructor is done. A fresh editor is built for each row, so no
        // overlay influences the next.
        TestEditor t (GuiTestKit::Variant::plugin, [&] (KWProcessor& p)
                      {
            p.manager.sequencer.enabled.setValue (true, notifyOnly);
            flagOf (p.manager, c.kind).setValue (true, notifyOnly); });
        auto& view = t.mainView();
        auto* panel = view.getOverlayPanel (c.kind);

        EXPECT_EQ (flagOf (t.manager(), c.kind).getValue(), c.reopens);
        EXPECT_EQ (view.getOpenKind(), c.reopens ? c.kind : 0);
        EXPECT_FALSE (GuiTestKit::isAnimating (*panel));
        // Holds for the parked panels too: being closed is a matter of position here, not of
        // visibility.
        EXPECT_TRUE (panel->isVisible());
        if (c.reopens)
        {
            EXPECT_EQ (panel->getBounds(), c.open);
        }
        // Of the four overlays that reopen, only the tempo dialog uses the mask button.
        EXPECT_EQ (view.getMaskButton().isVisible(), c.reopens && c.kind == 5);
    }
}

TEST (KWMainView, ResizingKeepsAnOpenOverlayAtItsOpenRectangle)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t;
    auto& view = t.mainView();

    t.manager().settingsVisible.setValue (true, notifyOnly);
    GuiTestKit::finishAnimations();
    // Twice the design size in both directions. It is set once the slide is over, so the layout
    // has to place the panel at its open rectangle and not at the parked one.
    t.editor().setSize (2048, 1536);

    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 2048, 1536));
    // The values are not simply the doubled design pixels: twice 614 is 1228, yet 1229 is
    // expected. Each size is rounded for itself, so a rectangle computed at one size must not be
    // scaled to get another.
    EXPECT_EQ (view.getSettingsPanel().getBounds(), juce::Rectangle<int> (1229, 155, 809, 1366));
    // A closed overlay moves along with the new right edge; left at 1024 it would cover half the
    // view.
    EXPECT_EQ (view.getPresetsPanel().getX(), 2048);
    // The new size must also reach the manager.
    EXPECT_EQ (t.manager().editorBounds.getValue(), juce::Rectangle<int> (0, 0, 2048, 1536));
}

TEST (KWMainView, PaintsTheLayersBetweenThePanels)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t;
    auto& editor = t.editor();

    // Taken before any overlay opens, and used again at the end as the picture to compare with.
    const auto image = GuiTestKit::render (editor);
    EXPECT_EQ (image.getPixelAt (512, 30), KWColours::background) << "the editor's own fill";
    EXPECT_EQ (image.getPixelAt (512, 3), KWColours::background) << "the mask above the header";
    EXPECT_EQ (image.getPixelAt (2, 700), KWColours::panelDark) << "the lower area";
    EXPECT_EQ (image.getPixelAt (3, 250), KWColours::background) << "left of the tab";

    // The accent line runs from violet to indigo along the header's lower edge.
    const auto left = image.getPixelAt (20, 71);
    // Both samples are taken in row 71, the first one below the header, which covers 7 to 70.
    // Comparing the ends with each other avoids pinning the exact shades of the gradient.
    const auto right = image.getPixelAt (1000, 71);
    EXPECT_GT (left.getRed(), right.getRed());
    EXPECT_GT (left.getBlue(), KWColours::background.getBlue());

    // The header's shadow darkens the area just below the line.
    EXPECT_LT (image.getPixelAt (512, 74).getBrightness(), KWColours::background.getBrightness());

    // The settings panel's shadow, painted after the delayed repaint, darkens its left side.
    t.manager().settingsVisible.setValue (true, notifyOnly);
    // The shadow is not complete when the flag is set, so the picture may be taken only after the
    // animation.
    GuiTestKit::finishAnimations();
    const auto withSettings = GuiTestKit::render (editor);
    // The point lies 5 pixels to the left of the open panel, which starts at 614. It was plain
    // background in the earlier picture, so the darkening comes from opening the panel.
    EXPECT_LT (withSettings.getPixelAt (609, 300).getBrightness(), KWColours::background.getBrightness());
    EXPECT_EQ (image.getPixelAt (609, 300), KWColours::background);
}

// Follows a drag through its stages: the question of interest, the move over the view, the exit
// and the drop. A refusal has to hold at each stage and leave the overlay closed and the
// recognizer idle.
TEST (KWMainView, AcceptsOneIdleRecognizerFileAndRefusesEveryOtherDrag)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t;
    auto& view = t.mainView();
    auto& m = t.manager();
    const auto folder = juce::File::createTempFile ("drops");
    // createTempFile only picks an unused path, so the folder has to be made before files can be
    // put into it.
    folder.createDirectory();

    const auto wav = writeWavFile (folder, "tone.wav").getFullPathName();
    const auto text = folder.getChildFile ("notes.txt");
    text.replaceWithText ("not audio");
    const auto aiff = folder.getChildFile ("tone.aiff");
    // The content is plain text, which shows that the view judges a dragged file by its extension
    // and does not open it.
    aiff.replaceWithText ("chosen by its name");
    // A directory with a matching extension: the name alone would pass, so the view must also ask
    // whether it is a file.
    const auto wavFolder = folder.getChildFile ("takes.wav");
    wavFolder.createDirectory();
    const auto missing = folder.getChildFile ("gone.wav").getFullPathName();
    const juce::Point<int> centre (512, 400);

    const struct
    {
        const char* name;
        juce::StringArray files;
    } refused[] = {
        { "two files", juce::StringArray (wav, wav) },
        { "another type", juce::StringArray (text.getFullPathName()) },
        { "no file", juce::StringArray() },
        { "a folder named like a WAV file", juce::StringArray (wavFolder.getFullPathName()) },
        { "a missing WAV file", juce::StringArray (missing) },
    };

    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (view.isInterestedInFileDrag (c.files));
        EXPECT_FALSE (GuiTestKit::fileDragMove (view, c.files, centre));
        EXPECT_FALSE (m.recognizerVisible.getValue());
        // The drop is tried even though the move was refused, so a refusal cannot depend on the
        // move having come first.
        EXPECT_FALSE (GuiTestKit::fileDrop (view, c.files, centre));
        EXPECT_FALSE (m.recognizer.busy.getValue());
    }

    // Asked about but not dropped, since the file holds no audio to analyse.
    EXPECT_TRUE (view.isInterestedInFileDrag (juce::StringArray (aiff.getFullPathName())));

    // While the recognizer runs, even a WAV file is refused.
    m.recognizer.busy.setValue (true, notifyOnly);
    EXPECT_FALSE (GuiTestKit::fileDragMove (view, juce::StringArray (wav), centre));
    EXPECT_FALSE (m.recognizerVisible.getValue());
    // Ends the refused drag, so that the next one starts from a clean state with the recognizer
    // idle again.
    GuiTestKit::fileDragExit (view, juce::StringArray (wav));
    m.recognizer.busy.setValue (false, notifyOnly);

    // In and out again without a drop opens and closes the overlay.
    view.getRecognizerPanel().setProgressValue (0.5);
    EXPECT_TRUE (GuiTestKit::fileDragMove (view, juce::StringArray (wav), centre));
    EXPECT_TRUE (m.recognizerVisible.getValue());
    EXPECT_EQ (view.getOpenKind(), 4);
    // The value of 0.5 was planted before the drag, so a zero here proves that opening by a drag
    // resets the progress left from an earlier run.
    EXPECT_EQ (view.getRecognizerPanel().getProgressValue(), 0.0);
    GuiTestKit::fileDragExit (view, juce::StringArray (wav));
    EXPECT_FALSE (m.recognizerVisible.getValue());
    // The overlay must be completely closed before the next drag opens it again.
    GuiTestKit::finishAnimations();

    // A drop starts the recognizer on that file.
    bool finished = false;
    // Adds nothing to KWListener; it only serves as the receiver that connect asks for.
    struct Watcher : KWListener
    {
    } watcher;
    // Connected before the drop, so that even a very quick analysis cannot finish unnoticed.
    m.recognizer.analysisFinished.connect (&watcher, [&]
                                           { finished = true; });

    EXPECT_TRUE (GuiTestKit::fileDragMove (view, juce::StringArray (wav), centre));
    EXPECT_TRUE (GuiTestKit::fileDrop (view, juce::StringArray (wav), centre));
    EXPECT_TRUE (m.recognizerVisible.getValue());

    // The framework hands a drop over asynchronously.
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return finished; }));
    // By the time the signal arrives the recognizer must be idle again, and the test tone must
    // have given at least one result.
    EXPECT_FALSE (m.recognizer.busy.getValue());
    EXPECT_FALSE (m.recognizer.results.empty());

    folder.deleteRecursively();
}

// Covers the time between a drag being accepted and its files arriving, in which the recognizer
// may have become busy. The view has to check again on arrival and not rely on its earlier answer.
TEST (KWMainView, ADropNoLongerAcceptableWhenItLandsNeverReachesTheRecognizer)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t;
    auto& view = t.mainView();
    auto& m = t.manager();
    const auto folder = juce::File::createTempFile ("drops");
    folder.createDirectory();
    const auto wav = writeWavFile (folder, "tone.wav").getFullPathName();

    ASSERT_TRUE (GuiTestKit::fileDragMove (view, juce::StringArray (wav), { 512, 400 }));
    // Set by hand between the move and the drop, so no real analysis has to be running at the
    // right moment.
    m.recognizer.busy.setValue (true, notifyOnly);
    // The drop still reports true because the view had accepted the drag. The refusal has to
    // happen later, when the files are handed over during the pumping.
    EXPECT_TRUE (GuiTestKit::fileDrop (view, juce::StringArray (wav), { 512, 400 }));
    GuiTestKit::pumpBriefly();
    // Calls the handler directly, without a drag before it. The second call with two files checks
    // the limit of one file on this path as well.
    view.filesDropped (juce::StringArray (wav), 512, 400);
    view.filesDropped (juce::StringArray (wav, wav), 512, 400);

    // Nothing was started: the busy flag is still only the one this test set.
    m.recognizer.busy.setValue (false, notifyOnly);
    // Gives an analysis started by mistake time to show itself, either by the busy flag or by its
    // results.
    GuiTestKit::pumpBriefly();
    EXPECT_FALSE (m.recognizer.busy.getValue());
    EXPECT_TRUE (m.recognizer.results.empty());
    folder.deleteRecursively();
}

} // namespace KWMainViewTests
