/*
 * Drives the recognizer overlay inside a real editor, from the dropped or chosen audio file to the
 * result rows and the root and scale a row sets. The tests synthesise their audio, start a run by
 * a drop or through analyseChosenFile, then pump messages until the panel reports rows or the
 * no-scale line. Panel and tests meet in the manager's recognizerVisible, busy and results, which
 * several tests write by hand to reach a state without analysing a file. The long scale file is
 * shared by the suite and is removed by a global test environment once the tests are over.
 */
#include <gtest/gtest.h>

#include "core/KWTheoryTables.h"
#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "helpers/ScopedTempHome.h"
#include "panels/overlays/KWRecognizerPanel.h"
#include "processor/KWProcessor.h"
#include "uikit/KWColours.h"
#include "uikit/lookandfeel/KWProgressBarLAF.h"

#include <cmath>

namespace KWRecognizerPanelTests
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyAndUndo;
using KWWriteFlags::notifyOnly;

/** A mono 16-bit WAV: the C major scale, 0.3 s a note, repeated for the given seconds. */
juce::File writeCMajor (const juce::File& file, double seconds)
{
    // FileOutputStream appends to a file that already exists, so a leftover must go first or the
    // new WAV would land behind the old bytes.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer owns the stream and completes the WAV header when it is destroyed, so the file is
    // whole only once this function has returned.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
    EXPECT_NE (writer, nullptr);

    const int notes[] = { 60, 62, 64, 65, 67, 69, 71 };
    // 0.3 s at 44100 Hz is 13230 samples, and the one buffer is refilled for each note.
    const auto perNote = (int) (0.3 * 44100.0);
    juce::AudioBuffer<float> tone (1, perNote);

    // Whole notes only: 180 s gives 600 notes, which is 85 full scales and five notes more. A
    // remainder shorter than a note is dropped.
    for (int n = 0; n < (int) (seconds / 0.3); ++n)
    {
        // Equal temperament around note 69 at 440 Hz: note 60 is nine semitones lower, so 440 *
        // 2^(-9/12), about 261.6 Hz.
        const auto frequency = 440.0 * std::pow (2.0, (notes[n % 7] - 69) / 12.0);
        for (int i = 0; i < perNote; ++i)
            tone.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / 44100.0));
        writer->writeFromAudioSampleBuffer (tone, 0, perNote);
    }

    return file;
}

/** Noise of one least-significant step: nothing usable to analyse. */
juce::File writeNoise (const juce::File& file)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
    EXPECT_NE (writer, nullptr);

    // The fixed seed makes the same noise on each run. nextInt (3) - 1 gives -1, 0 or 1, and
    // dividing by 32768 makes that a single 16-bit step.
    juce::Random random (11);
    juce::AudioBuffer<float> noise (1, 44100);
    for (int i = 0; i < noise.getNumSamples(); ++i)
        noise.setSample (0, i, (float) (random.nextInt (3) - 1) / 32768.0f);
    writer->writeFromAudioSampleBuffer (noise, 0, noise.getNumSamples());
    return file;
}

/** Where the suite's long file goes. */
const juce::File& longFilePath()
{
    // The static keeps the first answer. Asking again once the file exists would yield a different
    // free name, and the clean-up would then miss the file that was written.
    static const juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                       .getNonexistentChildFile ("recognizer-long", ".wav");
    return file;
}

/** One long clear-key file for the whole suite: long enough that its progress is seen. Written
    on first use only: every run of the binary, whatever tests it runs, ends in the clean-up below.
*/
const juce::File& longCMajor()
{
    // The static initialiser does the writing, so the three minutes of audio are synthesised once
    // and later callers get the finished file.
    static const juce::File file = writeCMajor (longFilePath(), 180.0);
    return file;
}

// Deletes the long file after the last test. It asks for longFilePath() and not longCMajor(),
// which would write the whole file just to delete it when no test had used it.
struct LongFileCleanup : public ::testing::Environment
{
    void TearDown() override { longFilePath().deleteFile(); }
};

// Runs during static initialisation, ahead of the tests. GoogleTest takes ownership of the
// environment, so nothing here may delete it.
const auto* const cleanup = ::testing::AddGlobalTestEnvironment (new LongFileCleanup);

// Holds the editor a test works on and the steps the tests share. The overlay starts closed; a
// test opens it through open() or lets a drop do so.
struct RecognizerFixture
{
    explicit RecognizerFixture (Variant variant = Variant::plugin)
        : t (variant)
    {
    }

    KWManager& manager() const { return t.manager(); }
    // Looks the panel up afresh on each call, so it follows the editor when a test closes and
    // reopens it. A reference kept from before the closing would not.
    KWRecognizerPanel& panel() const { return t.mainView().getRecognizerPanel(); }

    // Opens the overlay by its flag and lets the slide finish, so that bounds and pixels are
    // final. A failed ASSERT leaves only this helper; the calling test carries on.
    void open()
    {
        manager().recognizerVisible.setValue (true, notifyOnly);
        GuiTestKit::finishAnimations();
        ASSERT_TRUE (panel().isShowing());
    }

    /** Drops the file on the middle of the editor through the window's peer. */
    void drop (const juce::File& file)
    {
        const juce::StringArray files (file.getFullPathName());
        // The move has to come first, as in a real drag: the view accepts or refuses the files
        // there, before the drop delivers them.
        ASSERT_TRUE (GuiTestKit::fileDragMove (t.mainView(), files, { 512, 400 }));
        ASSERT_TRUE (GuiTestKit::fileDrop (t.mainView(), files, { 512, 400 }));
        GuiTestKit::finishAnimations();
    }

    // Watches only for busy to be false, so the run must already have begun. Straight after a
    // drop, which is handed over asynchronously, it could return true before the run starts; those
    // tests wait for an outcome instead. Returns false when the time runs out.
    bool waitUntilIdle()
    {
        return GuiTestKit::pumpUntil ([this]
                                      { return ! manager().recognizer.busy.getValue(); },
                                      120000);
    }

    // The order matters: the temporary home is set up before the editor is built and, as members
    // are destroyed in reverse, is still there while the editor is torn down.
    ScopedTempHome home;
    TestEditor t;
};

TEST (KWRecognizerPanel, AFreshPanelShowsTheHintAnEnabledDropAreaAndAnEmptyBar)
{
    GUI_TEST_REQUIRE_DISPLAY();
    RecognizerFixture f;
    f.open();
    auto& panel = f.panel();
    // An ASSERT, because the child bounds and the sample point below hold only for a panel of this
    // size.
    ASSERT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 81, 1024, 691));

    EXPECT_TRUE (panel.getDropArea().isEnabled());
    EXPECT_EQ (panel.getDropArea().getButtonText(), "");
    EXPECT_FALSE (panel.isShowingNoScale());
    EXPECT_FALSE (panel.isShowingResults());
    EXPECT_EQ (panel.getProgressValue(), 0.0);

    EXPECT_EQ (panel.getCloseButton().getBounds(), juce::Rectangle<int> (979, 3, 28, 28));
    EXPECT_EQ (panel.getDropArea().getBounds(), juce::Rectangle<int> (379, 173, 256, 263));
    EXPECT_EQ (panel.getProgressBar().getBounds(), juce::Rectangle<int> (317, 574, 389, 10));

    // The point lies left of the drop area, which starts at x = 379, so only the background can be
    // there.
    EXPECT_EQ (GuiTestKit::colourAt (panel, 5, 300), KWColours::background);
    EXPECT_EQ (KWRecognizerPanel::brightenedByOnePercent (KWColours::surface), juce::Colour (0xff2d2a51));
}

TEST (KWRecognizerPanel, TheBarRunsOnlyDuringARunOnShowAndIsPaintedTheSameOtherwise)
{
    GUI_TEST_REQUIRE_DISPLAY();
    RecognizerFixture f;
    auto& panel = f.panel();
    auto& bar = panel.getProgressBar();
    auto& busy = f.manager().recognizer.busy;
    EXPECT_FALSE (panel.isOnShow()) << "parked outside the editor";
    EXPECT_FALSE (bar.isVisible()) << "no polling while parked";

    f.open();
    EXPECT_TRUE (panel.isOnShow());
    EXPECT_FALSE (bar.isVisible()) << "no polling while idle";
    // The probes sit at a quarter and three quarters of the bar. With x = 317 and width 389 those
    // are x = 414 and x = 608, on either side of the half-way mark near 511, so a value of 0.5
    // must fill the first and leave the second empty.
    const auto b = bar.getBounds();
    const auto middle = b.getCentreY();
    EXPECT_EQ (GuiTestKit::colourAt (panel, b.getX() + b.getWidth() / 4, middle), juce::Colour (KWProgressBarLAF::troughColour)) << "an empty bar";

    // A resting bar still shows its value.
    panel.setProgressValue (0.5);
    const auto resting = GuiTestKit::render (panel);
    EXPECT_EQ (resting.getPixelAt (b.getX() + b.getWidth() / 4, middle), KWColours::accent);
    EXPECT_EQ (resting.getPixelAt (b.getX() + 3 * b.getWidth() / 4, middle), juce::Colour (KWProgressBarLAF::troughColour));

    // Only the flag is set and no file is analysed, so nothing moves the progress value away from
    // 0.5.
    busy.setValue (true, notifyOnly);
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&bar]
                                        { return bar.isVisible(); }));
    // The running bar glides up to the value, then looks the same.
    juce::Image running;
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        {
                                            // The frame is kept outside the lambda, so the
                                            // three-quarter pixel below is read from the same
                                            // frame that passed here.
                                            running = GuiTestKit::render (panel);
                                            return running.getPixelAt (b.getX() + b.getWidth() / 4, middle) == KWColours::accent; }));
    EXPECT_EQ (running.getPixelAt (b.getX() + 3 * b.getWidth() / 4, middle), juce::Colour (KWProgressBarLAF::troughColour));

    // Parked during a run, the bar rests too.
    f.manager().recognizerVisible.setValue (false, notifyOnly);
    GuiTestKit::finishAnimations();
    EXPECT_FALSE (panel.isOnShow());
    EXPECT_FALSE (bar.isVisible());

    // busy is still true, so reopening alone must bring the bar back, without a new change of the
    // flag.
    f.open();
    EXPECT_TRUE (bar.isVisible());
    busy.setValue (false, notifyOnly);
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&bar]
                                        { return ! bar.isVisible(); }));
}

TEST (KWRecognizerPanel, ADroppedClearKeyOpensThePanelShowsProgressAndThreeRows)
{
    GUI_TEST_REQUIRE_DISPLAY();
    RecognizerFixture f;
    auto& panel = f.panel();
    auto& recognizer = f.manager().recognizer;

    // The overlay is still closed here, so opening it is the drop's own doing.
    f.drop (longCMajor());
    EXPECT_TRUE (f.manager().recognizerVisible.getValue());
    EXPECT_EQ (f.t.mainView().getOpenKind(), 4);
    EXPECT_TRUE (panel.isShowing());

    // The drop is handed over asynchronously; then the area is disabled for the whole run.
    double progressSeen = 0.0;
    // Starts true and can only be cleared, so by itself it would also pass if no poll ever caught
    // the run. The check that progressSeen rose above 0 rules that out, since both are updated
    // only while busy.
    bool disabledWhileBusy = true;
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        {
                                            if (recognizer.busy.getValue())
                                            {
                                                disabledWhileBusy = disabledWhileBusy && ! panel.getDropArea().isEnabled();
                                                progressSeen = std::max (progressSeen, panel.getProgressValue());
                                            }
                                            return panel.getResults() != nullptr; },
                                        120000));
    EXPECT_GT (progressSeen, 0.0);
    EXPECT_LT (progressSeen, 1.0);
    EXPECT_TRUE (disabledWhileBusy);
    EXPECT_TRUE (panel.getDropArea().isEnabled());
    // The bar is already back at zero by the time the rows exist.
    EXPECT_EQ (panel.getProgressValue(), 0.0);

    ASSERT_TRUE (panel.isShowingResults());
    auto& view = *panel.getResults();
    EXPECT_EQ (view.getBounds(), panel.getLocalBounds());
    ASSERT_EQ (view.getNumRows(), 3);

    // Best match on top: C major, then its relative minor, then the mode on D.
    const std::pair<int, int> expected[] = { { 1, 0 }, { 2, 9 }, { 10, 2 } };
    // Each pair is scale index, then root in semitones above C, so 9 is A and 2 is D. The three
    // scales share the same seven notes, which makes their order the point of this check.
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (view.getRowMatch (i).scale, expected[i].first);
        EXPECT_EQ (view.getRowMatch (i).root, expected[i].second);
        EXPECT_EQ (view.getRowButton (i)->getButtonText(), "");
    }
    // The buttons carry no text of their own, so the wording is checked through rowText, which
    // must name the scale by its index in scaleTable.
    EXPECT_EQ (KWRecognizerPanel::DetectionResults::rowText (view.getRowMatch (0)),
               juce::String ("Scale: C   Scale Type: ") + scaleTable[1].name);

    // Three rows stacked from 0.35 H down, centred, 0.078 H high with 0.0195 H between them.
    EXPECT_EQ (view.getRowButton (0)->getBounds(), juce::Rectangle<int> (153, 241, 717, 54));
    EXPECT_EQ (view.getRowButton (1)->getY(), 309);
    EXPECT_EQ (view.getCloseButton().getBounds(), panel.getCloseButton().getBounds());
    // Just inside the left edge of the first row and half-way down it.
    EXPECT_EQ (GuiTestKit::colourAt (view, 160, 268), KWColours::surface);

    // While the results are on show a second drag is refused.
    EXPECT_FALSE (f.t.mainView().isInterestedInFileDrag (juce::StringArray (longCMajor().getFullPathName())));
}

TEST (KWRecognizerPanel, NoiseShowsTheRedLineUntilTheNextRunStarts)
{
    GUI_TEST_REQUIRE_DISPLAY();
    RecognizerFixture f;
    auto& panel = f.panel();
    const auto noise = writeNoise (f.home.folder().getChildFile ("noise.wav"));

    f.drop (noise);
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return panel.isShowingNoScale(); }));
    EXPECT_EQ (panel.getResults(), nullptr);
    EXPECT_TRUE (panel.getDropArea().isEnabled());

    // Two matches or fewer are no scale either.
    f.manager().recognizer.results = { { 1, 0, 0.0f }, { 2, 9, 0.0f } };
    // Called by hand in place of a finished run, so the panel judges the two matches just stored.
    panel.resultsReady();
    EXPECT_EQ (panel.getResults(), nullptr);
    EXPECT_TRUE (panel.isShowingNoScale());

    // The next run clears the line at once.
    ASSERT_TRUE (panel.analyseChosenFile (noise));
    EXPECT_FALSE (panel.isShowingNoScale());
    EXPECT_FALSE (panel.getDropArea().isEnabled());
    // Lets the run end before the fixture is torn down.
    EXPECT_TRUE (f.waitUntilIdle());
}

TEST (KWRecognizerPanel, AFloatFileOfSamplesNearTenToTheThirtyShowsItsRows)
{
    GUI_TEST_REQUIRE_DISPLAY();
    RecognizerFixture f;
    auto& panel = f.panel();

    // The C major scale at 1e30, in 32-bit float samples: it ranks like any other level.
    const auto file = f.home.folder().getChildFile ("huge.wav");
    {
        // The inner scope destroys the writer, and so completes the file, before it is dropped on
        // the editor.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 32, {}, 0));
        ASSERT_NE (writer, nullptr);

        const int notes[] = { 60, 62, 64, 65, 67, 69, 71 };
        const auto perNote = (int) (0.3 * 44100.0);
        juce::AudioBuffer<float> tone (1, perNote);

        for (auto note : notes)
        {
            // 1e30 fits a float, whose limit is about 3.4e38, but its square, 1e60, does not: an
            // energy summed in single precision would become infinite and spoil the ranking.
            const auto frequency = 440.0 * std::pow (2.0, (note - 69) / 12.0);
            for (int i = 0; i < perNote; ++i)
                tone.setSample (0, i, (float) (1.0e30 * std::sin (juce::MathConstants<double>::twoPi * frequency * i / 44100.0)));
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (tone, 0, perNote));
        }
    }

    f.drop (file);
    // Waits for either outcome, so a wrong verdict fails at the next check at once and doesn't use
    // up the whole time limit.
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return panel.getResults() != nullptr || panel.isShowingNoScale(); },
                                        120000));
    EXPECT_FALSE (panel.isShowingNoScale());
    ASSERT_NE (panel.getResults(), nullptr);
    ASSERT_EQ (panel.getResults()->getNumRows(), 3);
    EXPECT_EQ (panel.getResults()->getRowMatch (0).scale, 1);
    EXPECT_EQ (panel.getResults()->getRowMatch (0).root, 0);
}

TEST (KWRecognizerPanel, AChosenFolderMissingFileOrOtherTypeIsIgnored)
{
    GUI_TEST_REQUIRE_DISPLAY();
    RecognizerFixture f;
    f.open();
    auto& panel = f.panel();
    const auto& folder = f.home.folder();

    // The folder has an accepted extension, so its name alone cannot get it refused.
    const auto wavFolder = folder.getChildFile ("folder.wav");
    ASSERT_TRUE (wavFolder.createDirectory());
    const auto text = folder.getChildFile ("notes.txt");
    text.replaceWithText ("not audio");

    // Each case has its own reason to be refused: an empty path, a folder and a missing file that
    // both end in .wav, and a file that exists but has the wrong type.
    const struct
    {
        const char* name;
        juce::File file;
    } ignored[] = {
        { "nothing chosen", juce::File() },
        { "a folder", wavFolder },
        { "a missing file", folder.getChildFile ("missing.wav") },
        { "another type", text },
    };

    for (const auto& c : ignored)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (panel.analyseChosenFile (c.file));
        EXPECT_FALSE (f.manager().recognizer.busy.getValue());
        // A refused choice is not a failed detection, so the red line must stay away.
        EXPECT_FALSE (panel.isShowingNoScale());
        EXPECT_TRUE (panel.getDropArea().isEnabled());
    }

    // A .txt dragged over the editor is refused by the view.
    EXPECT_FALSE (GuiTestKit::fileDragMove (f.t.mainView(), juce::StringArray (text.getFullPathName()), { 512, 400 }));
    GuiTestKit::fileDragExit (f.t.mainView(), juce::StringArray (text.getFullPathName()));

    // An AIFF typed into the dialog is analysed, whatever its pattern.
    const auto aiff = folder.getChildFile ("tones.aiff");
    {
        juce::AiffAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (aiff), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> tone (1, 22050);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * std::sin ((float) i * 440.0f * juce::MathConstants<float>::twoPi / 44100.0f));
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }
    // Only the start and the end of the run are checked; half a second of a single tone makes no
    // promise about the result.
    EXPECT_TRUE (panel.analyseChosenFile (aiff));
    EXPECT_TRUE (f.waitUntilIdle());
}

TEST (KWRecognizerPanel, TheDropAreaOpensTheChooserOnlyWhileIdle)
{
    GUI_TEST_REQUIRE_DISPLAY();
    RecognizerFixture f;
    f.open();
    auto& panel = f.panel();

    f.manager().recognizer.busy.setValue (true, notifyOnly);
    EXPECT_FALSE (panel.getDropArea().isEnabled());
    // The handler is called directly because a disabled button ignores a mouse click. This shows
    // that the handler itself also refuses while busy.
    panel.buttonClicked (&panel.getDropArea());
    EXPECT_EQ (panel.getChooser(), nullptr);
    f.manager().recognizer.busy.setValue (false, notifyOnly);

    GuiTestKit::click (panel.getDropArea());
    ASSERT_NE (panel.getChooser(), nullptr);
    GuiTestKit::pumpBriefly();

    // Cancelling the dialog starts nothing and shows nothing.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    GuiTestKit::pumpUntil ([]
                           { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    GuiTestKit::pumpBriefly();
    EXPECT_FALSE (f.manager().recognizer.busy.getValue());
    EXPECT_FALSE (panel.isShowingNoScale());
    // The chooser object outlives its cancelled dialog, so a non-null chooser does not mean that a
    // dialog is open.
    EXPECT_NE (panel.getChooser(), nullptr);
}

TEST (KWRecognizerPanel, TheOpenDialogPutsTheKeysInItsNameField)
{
    GUI_TEST_REQUIRE_DISPLAY();
    // The search below finds only JUCE's own dialog box, which is a component on the desktop; a
    // platform dialog would never turn up there.
    ASSERT_FALSE (juce::FileChooser::isPlatformDialogAvailable()) << "zenity or kdialog is on PATH: the platform's dialog opens, not JUCE's";
    RecognizerFixture f;
    f.open();

    GuiTestKit::click (f.panel().getDropArea());
    juce::FileChooserDialogBox* dialog = nullptr;
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&dialog]
                                        {
                                            auto& desktop = juce::Desktop::getInstance();
                                            // The null check ends the scan at the first match and,
                                            // on later polls, keeps the dialog already found while
                                            // it waits to be showing.
                                            for (int i = 0; i < desktop.getNumComponents() && dialog == nullptr; ++i)
                                                dialog = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i));
                                            return dialog != nullptr && dialog->isShowing(); },
                                        10000));
    EXPECT_EQ (dialog->getName(), "Open");

    auto* field = KWFileDialogFocus::nameFieldOf (*dialog);
    ASSERT_NE (field, nullptr);
    // The dialog takes the focus on opening, once its window can have it.
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        {
                                            // Tried again on each poll, as a grab can fail until
                                            // the window is active. Passing true counts child
                                            // components too, so once the name field has the focus
                                            // it is not taken away again.
                                            if (! dialog->hasKeyboardFocus (true))
                                                dialog->grabKeyboardFocus();
                                            return field->hasKeyboardFocus (false); },
                                        10000));

    // The dialog is closed before the fixture goes, and the dialog and field pointers must not be
    // used from here on.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    EXPECT_TRUE (GuiTestKit::pumpUntil ([]
                                        { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
}

TEST (KWRecognizerPanel, ARowClickSetsRootAndScaleAsOneUndoStep)
{
    GUI_TEST_REQUIRE_DISPLAY();
    RecognizerFixture f;
    auto& m = f.manager();
    // Starting values that differ from the clicked row in both root and scale, so that the click
    // and the undo each show in both.
    m.dice.root.setValue (5, notifyAndUndo);
    m.dice.scale.setValue (7, notifyAndUndo);
    f.open();

    // Four matches go in, yet only the best three become rows. Fields are scale, root and a score,
    // so row 1 means scale 2 on root 9.
    m.recognizer.results = { { 1, 0, 0.1f }, { 2, 9, 0.1f }, { 10, 2, 0.2f }, { 4, 4, 0.3f } };
    f.panel().resultsReady();
    auto* view = f.panel().getResults();
    ASSERT_NE (view, nullptr);
    ASSERT_EQ (view->getNumRows(), 3);

    GuiTestKit::click (*view->getRowButton (1));
    EXPECT_EQ (m.dice.root.getValue(), 9);
    EXPECT_EQ (m.dice.scale.getValue(), 2);
    EXPECT_FALSE (m.recognizerVisible.getValue());

    // The view stays for the next opening.
    EXPECT_EQ (f.panel().getResults(), view);

    // A single undo must bring back both values. Had the click recorded two steps, one of them
    // would still hold the row's value.
    m.undoManager.undo();
    EXPECT_EQ (m.dice.root.getValue(), 5);
    EXPECT_EQ (m.dice.scale.getValue(), 7);

    // The pair already set still closes the overlay and records its step.
    m.recognizerVisible.setValue (true, notifyOnly);
    // The history is emptied first, so canUndo can be true afterwards only through chooseMatch.
    // The match { 7, 5 } is scale 7 on root 5, exactly what is set already.
    m.undoManager.clear();
    view->chooseMatch ({ 7, 5, 0.0f });
    EXPECT_FALSE (m.recognizerVisible.getValue());
    EXPECT_TRUE (m.undoManager.canUndo());
    EXPECT_EQ (m.dice.root.getValue(), 5);
    EXPECT_EQ (m.dice.scale.getValue(), 7);
}

TEST (KWRecognizerPanel, TheResultsCloseButtonHidesOnlyTheView)
{
    GUI_TEST_REQUIRE_DISPLAY();
    RecognizerFixture f;
    auto& m = f.manager();
    f.open();
    m.recognizer.results = { { 1, 0, 0.1f }, { 2, 9, 0.1f }, { 10, 2, 0.2f } };
    f.panel().resultsReady();
    auto* view = f.panel().getResults();
    ASSERT_NE (view, nullptr);

    GuiTestKit::click (view->getCloseButton());
    // Hidden but not deleted: getResults() can still return a view while isShowingResults() is
    // false.
    EXPECT_FALSE (view->isVisible());
    EXPECT_FALSE (f.panel().isShowingResults());
    EXPECT_TRUE (m.recognizerVisible.getValue());

    // The panel's close button has the same bounds as the one on the results view, so it can be
    // reached only once that view is hidden.
    GuiTestKit::click (f.panel().getCloseButton());
    EXPECT_FALSE (m.recognizerVisible.getValue());

    // A drag onto the editor deletes the hidden view and resets the bar.
    f.panel().setProgressValue (0.4);
    const auto wav = writeNoise (f.home.folder().getChildFile ("short.wav"));
    GuiTestKit::finishAnimations();
    // The move alone must do the clearing; no drop follows.
    ASSERT_TRUE (GuiTestKit::fileDragMove (f.t.mainView(), juce::StringArray (wav.getFullPathName()), { 512, 400 }));
    EXPECT_EQ (f.panel().getResults(), nullptr);
    EXPECT_EQ (f.panel().getProgressValue(), 0.0);
    GuiTestKit::fileDragExit (f.t.mainView(), juce::StringArray (wav.getFullPathName()));
}

TEST (KWRecognizerPanel, ClosingDuringARunStopsItAndAReopenedEditorStartsBusy)
{
    GUI_TEST_REQUIRE_DISPLAY();
    RecognizerFixture f;
    auto& m = f.manager();
    f.open();

    // The long file keeps the run going while the editor is closed and reopened.
    ASSERT_TRUE (f.panel().analyseChosenFile (longCMajor()));
    EXPECT_FALSE (f.panel().getDropArea().isEnabled());

    // The recognizer belongs to the instance: a new editor's panel starts with the area disabled.
    f.t.closeEditor();
    f.t.openEditor();
    // The new panel has to read busy when it is built, as the flag changed before it existed and
    // no further change will tell it.
    EXPECT_FALSE (f.panel().getDropArea().isEnabled());

    GuiTestKit::finishAnimations();
    // No open() is needed: the visible flag lives in the manager and was left true, so the new
    // editor comes up with the overlay open.
    ASSERT_TRUE (f.panel().isShowing());
    GuiTestKit::click (f.panel().getCloseButton());
    EXPECT_FALSE (m.recognizerVisible.getValue());

    // The stopped run still reports to the (hidden) panel.
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return f.panel().getResults() != nullptr || f.panel().isShowingNoScale(); }));
    EXPECT_TRUE (f.panel().getDropArea().isEnabled());
}

} // namespace KWRecognizerPanelTests
