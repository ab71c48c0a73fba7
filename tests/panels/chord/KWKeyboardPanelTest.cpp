/*
 * Checks the keyboard strip inside a real editor, as plugin and as standalone: octave scrolling,
 * the sliding row of preset slots, the play toggle, the fading chord name and the MIDI files
 * dragged out. Each StripFixture sets up its own home and temporary folders before it opens the
 * editor. Chords reach the strip through a key press followed by a processed block, or through a
 * direct write to the renderer's played chord. Dragged files stop at a DragRecorder, and ReadBack
 * parses them for comparison with the notes expected.
 */
#include <gtest/gtest.h>

#include "core/KWChordNaming.h"
#include "core/KWRandom.h"
#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/BlockDriver.h"
#include "helpers/GuiTestKit.h"
#include "helpers/PatternChords.h"
#include "helpers/ScopedTempDirectory.h"
#include "helpers/ScopedTempHome.h"
#include "panels/chord/KWKeyboardPanel.h"
#include "processor/KWProcessor.h"
#include "standalone/KWStandalonePlayhead.h"
#include "uikit/KWExternalDrag.h"

#include <cstdlib>
#include <set>

namespace KWKeyboardPanelTests
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyOnly;

/** A folder of the fixture's own for the dragged files: tests running side by side (here or in
    another checkout) would write and delete files of the same minute's name in one shared folder.
*/
juce::File createdFolder (const juce::File& folder)
{
    // Creating the folder inside a function lets a member initialiser pass on a folder that
    // already exists.
    folder.createDirectory();
    return folder;
}

/** An editor in a fresh HOME, with TMPDIR below it; beforeEditor runs on the processor before
    the editor opens.
*/
struct StripFixture
{
    // State that the strip should find when it is built, such as the first key shown or saved
    // presets, goes into beforeEditor. By default nothing is prepared.
    explicit StripFixture (Variant variant = Variant::plugin, const std::function<void (KWProcessor&)>& beforeEditor = {})
        : t (variant, beforeEditor)
    {
        GuiTestKit::pumpUntil ([this]
                               { return panel().isShowing(); });
    }

    KWManager& manager() const { return t.manager(); }
    KWKeyboardPanel& panel() const { return t.mainView().getKeyboardPanel(); }
    // The name must exist in the panel, since the search result is dereferenced without a check.
    juce::Component& byName (const juce::String& name) const { return *GuiTestKit::findByName (panel(), name); }
    juce::TextButton& slot (int i) const { return panel().getPresetRow().getSlot (i); }

    // Clicks a toggle, so a second call slides the row down again. Finishing the animations puts
    // the row and keyboard at their final bounds, which can then be checked at once.
    void openSlotRow() const
    {
        GuiTestKit::click (*GuiTestKit::findButtonByText (panel(), "PRESETS"));
        GuiTestKit::finishAnimations();
    }

    // The order of these members matters. The temporary folder lies inside the home, and the
    // editor comes last so that it opens with both in place and closes before either is removed.
    ScopedTempHome home;
    ScopedTempDirectory temp { createdFolder (home.folder().getChildFile ("tmp")) };
    TestEditor t;
};

/** A press on the keyboard's key n, in its lower (white-only) part. */
juce::Point<float> onWhiteKey (KWMidiKeyboard& keyboard, int n)
{
    const auto key = keyboard.getRectangleForKey (n);
    return { key.getCentreX(), 0.75f * (float) keyboard.getHeight() };
}

// Gives the note numbers in the order they were sent and keeps repeats, so the result can be
// compared with a file's notes as a multiset.
std::vector<int> noteOns (const std::vector<BlockDriver::Event>& events)
{
    std::vector<int> notes;
    for (const auto& e : events)
        if (e.message.isNoteOn())
            notes.push_back (e.message.getNoteNumber());
    return notes;
}

/** Collects the files that reach the drag seam instead of starting a desktop drag. */
struct DragRecorder
{
    std::vector<juce::File> files;
    std::vector<juce::Component*> sources;
    // Takes the place of the real drag for the recorder's lifetime. It is the last member, so it
    // is gone before the vectors it writes to, and it captures this, so a recorder has to stay
    // where it was created.
    KWExternalDrag::ScopedStarter starter { [this] (const juce::File& f, juce::Component* source)
                                            {
                                                files.push_back (f);
                                                sources.push_back (source);
                                                return true; } };
};

/** The file read with JUCE's reader; the sequence of track 0 gets its note-offs matched. */
struct ReadBack
{
    explicit ReadBack (const juce::File& file)
    {
        juce::FileInputStream in (file);
        // The stream is read just when it opened, and opened ends up true if the parsing succeeded
        // as well. The stream closes with the constructor, so the file can be deleted while the
        // parsed data is still in use.
        opened = in.openedOk() && midi.readFrom (in);
    }

    // Counts a pitch as often as it starts, so a doubled or lost note makes a difference. A file
    // without tracks gives an empty result.
    std::multiset<int> noteOns() const
    {
        std::multiset<int> notes;
        if (midi.getNumTracks() > 0)
            for (const auto* e : *midi.getTrack (0))
                if (e->message.isNoteOn())
                    notes.insert (e->message.getNoteNumber());
        return notes;
    }

    juce::MidiFile midi;
    bool opened = false;
};

// Allows a difference of 3 in each colour channel and ignores alpha.
bool isNear (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 3 && std::abs (a.getGreen() - b.getGreen()) <= 3
           && std::abs (a.getBlue() - b.getBlue()) <= 3;
}

/** The export file of the current minute: the temporary folder's "tonewisp_" + local date and
    time to the minute + ".mid".
*/
juce::File exportFileNow()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile (juce::Time::getCurrentTime().formatted ("tonewisp_%Y-%m-%d_%H-%M.mid"));
}

/** Runs the drag and returns whether the file is one named at its start or at its end. */
bool isExportFileOfDrag (const std::function<void()>& dragIt, const std::function<juce::File()>& dragged)
{
    // The name is worked out on both sides of the drag because the minute can turn in between. A
    // drag from 12:04:59 to 12:05:00 may produce a name ending in 12-04 or in 12-05, and both are
    // right.
    const auto before = exportFileNow();
    dragIt();
    const auto after = exportFileNow();
    // Asked for after the drag, since the recorder has no file before it.
    const auto f = dragged();
    return f == before || f == after;
}

TEST (KWKeyboardPanel, OctaveScrollStepsByTwelveAndStopsAtTheEnds)
{
    GUI_TEST_REQUIRE_DISPLAY();

    struct Case
    {
        const char* name;
        int start;
        const char* button;
        int expected;
    };
    // A click moves the first key by 12 and the result is held within 0 to 96: 96 + 12 stays at
    // 96, and 5 - 12 = -7 becomes 0.
    const Case cases[] = {
        { "right at the top", 96, "scrollRight", 96 },
        { "left from the top", 96, "scrollLeft", 84 },
        { "left at the bottom", 0, "scrollLeft", 0 },
        { "right from the middle", 60, "scrollRight", 72 },
        { "left near the bottom", 5, "scrollLeft", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Set before the editor opens, so the keyboard has to pick up the starting position by
        // itself.
        StripFixture f (Variant::plugin, [&c] (KWProcessor& p)
                        { p.manager.keyboardStartNote.setValue (c.start, notifyOnly); });
        const auto undoIndex = f.manager().undoManager.getIndex();

        GuiTestKit::click (f.byName (c.button));
        EXPECT_EQ (f.manager().keyboardStartNote.getValue(), c.expected);
        EXPECT_EQ (f.manager().undoManager.getIndex(), undoIndex) << "scrolling records no undo step";

        // The keyboard must follow the stored value: the last key lies 26 above the first, so
        // scrolling from 60 to 72 shows keys 72 to 98.
        const auto range = f.panel().getKeyboard().getRangeStart();
        EXPECT_EQ (range, c.expected);
        EXPECT_EQ (f.panel().getKeyboard().getRangeEnd(), juce::jmin (127, c.expected + 26));
    }
}

TEST (KWKeyboardPanel, PresetsSlidesTheSlotRowUpAndBack)
{
    GUI_TEST_REQUIRE_DISPLAY();
    StripFixture f;
    auto& panel = f.panel();
    auto& row = panel.getPresetRow();
    auto& keyboard = panel.getKeyboard();

    // While parked, the row lies outside the strip's bounds, and the keyboard has the full height
    // with its note names.
    EXPECT_GE (row.getY(), panel.getHeight()) << "the row starts parked below the strip";
    EXPECT_EQ (keyboard.getHeight(), panel.getHeight());
    EXPECT_TRUE (keyboard.areNoteNamesShown());

    f.openSlotRow();
    EXPECT_TRUE (panel.isSelectorShown());
    EXPECT_FALSE (keyboard.areNoteNamesShown());
    // The row rises to 72 % of the strip's height and the keyboard shrinks to 68 %, which leaves a
    // narrow gap between them. The note names are hidden in this state.
    EXPECT_NEAR (row.getY(), 0.72 * panel.getHeight(), 1.0);
    EXPECT_LT (keyboard.getBottom(), row.getY());
    EXPECT_NEAR (keyboard.getHeight(), 0.68 * panel.getHeight(), 1.0);

    // The sixteen slots span the row edge to edge.
    EXPECT_EQ (f.slot (0).getX(), 0);
    EXPECT_EQ (f.slot (15).getRight(), row.getWidth());
    // Sixteen slots of 5.45 % take about 87 % of the row, so the rest is left for the fifteen gaps
    // between them.
    EXPECT_NEAR (f.slot (0).getWidth(), 0.0545 * row.getWidth(), 1.0);

    // The same click again brings back the parked layout.
    f.openSlotRow();
    EXPECT_FALSE (panel.isSelectorShown());
    EXPECT_GE (row.getY(), panel.getHeight());
    EXPECT_TRUE (keyboard.areNoteNamesShown());
}

TEST (KWKeyboardPanel, ClickOnAnEmptySlotSavesANumberedSequence)
{
    GUI_TEST_REQUIRE_DISPLAY();
    StripFixture f;
    f.openSlotRow();

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (f.slot (i).getButtonText(), "+");

    // Slot indices start at 0 but the numbers shown start at 1: index 3 is stored as pad 3, named
    // "Seq #4" and labelled "4".
    GuiTestKit::click (f.slot (3));

    const auto presets = f.manager().presetsManager.sequencerPresets.getValue();
    ASSERT_EQ (presets.size(), 1u);
    EXPECT_EQ (presets[0].name, "Seq #4");
    EXPECT_EQ (presets[0].padIndex, 3);
    EXPECT_EQ (f.slot (3).getButtonText(), "4");
    EXPECT_TRUE (f.slot (3).getToggleState());
    EXPECT_EQ (f.slot (2).getButtonText(), "+");

    // Samples two pixels in from the left edge at half height, to read the button's fill instead
    // of its text.
    const auto lit = GuiTestKit::colourAt (f.slot (3), 2, f.slot (3).getHeight() / 2);
    EXPECT_TRUE (isNear (lit, KWColours::accent)) << "a lit slot is drawn in the accent: " << lit.toString();
    const auto empty = GuiTestKit::colourAt (f.slot (2), 2, f.slot (2).getHeight() / 2);
    EXPECT_TRUE (isNear (empty, KWColours::gridButton)) << empty.toString();
}

TEST (KWKeyboardPanel, FilledSlotLoadsTheFirstPresetBoundToIt)
{
    GUI_TEST_REQUIRE_DISPLAY();
    StripFixture f (Variant::plugin, [] (KWProcessor& p)
                    {
                        auto& presets = p.manager.presetsManager;
                        auto& steps = p.manager.sequencer.steps;
                        // The step count at the time of saving becomes each preset's fingerprint:
                        // 16 for "first", 24 for "second", 12 for "solo" and 40 for "last". A load
                        // can then be recognised by the count it restores.
                        steps.setValue (16, notifyOnly);
                        presets.saveSequencerPreset ("first", 2);
                        steps.setValue (24, notifyOnly);
                        presets.saveSequencerPreset ("second", 2);
                        // Bound to no pad, so it must not fill a slot.
                        presets.saveSequencerPreset ("unbound", KWSequencerPreset::noPad);
                        steps.setValue (12, notifyOnly);
                        presets.saveSequencerPreset ("solo", 5);
                        steps.setValue (40, notifyOnly);
                        presets.saveSequencerPreset ("last", 9); });
    f.openSlotRow();

    EXPECT_EQ (f.slot (2).getButtonText(), "3") << "two presets on one slot show one number";
    EXPECT_EQ (f.slot (5).getButtonText(), "6");
    EXPECT_EQ (f.slot (9).getButtonText(), "10");
    EXPECT_TRUE (f.slot (9).getToggleState()) << "the preset saved last is the loaded one";
    EXPECT_FALSE (f.slot (5).getToggleState());
    for (int i : { 0, 1, 3, 15 })
        EXPECT_EQ (f.slot (i).getButtonText(), "+") << "slot " << i;

    // No preset was saved with 8 steps, so the count after a click can only come from a load. The
    // undo index is read after this write, which leaves just the two loads to be compared.
    f.manager().sequencer.steps.setValue (8, notifyOnly);
    const auto undoIndex = f.manager().undoManager.getIndex();
    GuiTestKit::click (f.slot (5));
    EXPECT_EQ (f.manager().sequencer.steps.getValue(), 12);
    EXPECT_TRUE (f.slot (5).getToggleState()) << "the loaded preset's slot lights";
    EXPECT_FALSE (f.slot (9).getToggleState());

    // Both "first" (16 steps) and "second" (24 steps) are bound to this slot, and the one earlier
    // in the list wins.
    GuiTestKit::click (f.slot (2));
    EXPECT_EQ (f.manager().sequencer.steps.getValue(), 16) << "the first preset on the slot loads";
    EXPECT_EQ (f.manager().presetsManager.sequencerPresets.getValue().size(), 5u) << "nothing saved";
    EXPECT_EQ (f.manager().undoManager.getIndex(), undoIndex) << "loading records no undo step";
}

TEST (KWKeyboardPanel, PluginsShowTheDragSourcesAndTheStandaloneThePlayToggle)
{
    GUI_TEST_REQUIRE_DISPLAY();
    {
        StripFixture f (Variant::plugin);
        for (const auto* text : { "DRAG CHORD", "DRAG SEQ" })
        {
            auto* b = GuiTestKit::findButtonByText (f.panel(), text);
            ASSERT_NE (b, nullptr) << text;
            EXPECT_TRUE (b->isShowing()) << text;
        }
        // In a plugin the play button does not exist at all: the search finds nothing and the
        // getter returns null.
        EXPECT_EQ (GuiTestKit::findButtonByText (f.panel(), "Play"), nullptr);
        EXPECT_EQ (f.panel().getPlayButton(), nullptr);
    }

    StripFixture f (Variant::standalone);
    auto* play = f.panel().getPlayButton();
    ASSERT_NE (play, nullptr);
    EXPECT_TRUE (play->isShowing());
    EXPECT_EQ (play->getButtonText(), "Play");
    for (const auto* text : { "DRAG CHORD", "DRAG SEQ" })
    {
        auto* b = GuiTestKit::findButtonByText (f.panel(), text);
        // In the standalone the drag buttons may be either absent or hidden.
        EXPECT_TRUE (b == nullptr || ! b->isShowing()) << text;
    }

    auto& playhead = *f.t.standalonePlayhead();
    // The callback lock keeps the audio callback from running while the position is written. Any
    // value other than 0 would do, as the click below has to bring it back to 0.
    f.t.processor().getCallbackLock().enter();
    playhead.position.timeInSamples = 12345;
    f.t.processor().getCallbackLock().exit();

    GuiTestKit::click (*play);
    EXPECT_EQ (play->getButtonText(), "Stop");
    EXPECT_TRUE (play->getToggleState());
    EXPECT_TRUE (playhead.position.isPlaying.load());
    EXPECT_EQ (playhead.position.timeInSamples.load(), 0) << "playing starts from sample 0";

    GuiTestKit::click (*play);
    EXPECT_EQ (play->getButtonText(), "Play");
    EXPECT_FALSE (playhead.position.isPlaying.load());

    // The play head changed elsewhere shows on the button too.
    playhead.setPlaying (true);
    // There is no pumping between the change and the check, so the play head has to update the
    // button during setPlaying itself.
    EXPECT_EQ (play->getButtonText(), "Stop");
    playhead.setPlaying (false);
    EXPECT_EQ (play->getButtonText(), "Play");
}

TEST (KWKeyboardPanel, SpaceBarIsTheShortcutOfPlay)
{
    GUI_TEST_REQUIRE_DISPLAY();
    StripFixture f (Variant::standalone);
    auto* play = f.panel().getPlayButton();
    ASSERT_NE (play, nullptr);

    // The framework fires a button's shortcut from the keyboard's real state, which a synthetic
    // key press does not change; so the registration is what is checked here.
    EXPECT_TRUE (play->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::spaceKey)));
    // Space acts as a click, so a click has to flip the state for the key to start and also stop
    // playback.
    EXPECT_TRUE (play->getClickingTogglesState());
}

TEST (KWKeyboardPanel, PlayStateCallbackIsClearedWhenTheStripGoes)
{
    GUI_TEST_REQUIRE_DISPLAY();
    StripFixture f (Variant::standalone);
    auto& playhead = *f.t.standalonePlayhead();
    ASSERT_TRUE (playhead.playStateCallback != nullptr);

    // The play head outlives the editor, so the strip has to remove its callback when it is
    // destroyed. Otherwise the setPlaying call below would run into a strip that no longer exists.
    f.t.closeEditor();
    EXPECT_TRUE (playhead.playStateCallback == nullptr) << "no call into a destroyed strip";
    playhead.setPlaying (true);
    EXPECT_TRUE (playhead.position.isPlaying.load());

    // A new strip installs its own callback and shows the current state on its next change.
    f.t.openEditor();
    ASSERT_TRUE (playhead.playStateCallback != nullptr);
    // The play head is still playing from the call made while the editor was closed, so stopping
    // it is a real change of state.
    playhead.setPlaying (false);
    EXPECT_EQ (f.panel().getPlayButton()->getButtonText(), "Play");
    // "Play" could also be the text of an untouched button. Changing to "Stop" proves that the new
    // strip's callback reaches its button.
    playhead.setPlaying (true);
    EXPECT_EQ (f.panel().getPlayButton()->getButtonText(), "Stop");
}

TEST (KWKeyboardPanel, KeyPlaysAChordWhoseNameShowsAndWhichDragsOutAsAMidiFile)
{
    GUI_TEST_REQUIRE_DISPLAY();
    StripFixture f;
    f.manager().sequencer.enabled.setValue (true, notifyOnly);
    auto& label = f.panel().getChordNameLabel();
    ASSERT_TRUE (label.isVisible());
    // The label stays visible as a component; the name is hidden by giving its text colour an
    // alpha of 0. That is why the test reads the colour.
    EXPECT_EQ (label.findColour (juce::Label::textColourId).getAlpha(), 0) << "no chord yet: the name is invisible";

    DragRecorder recorder;
    auto& dragChord = *GuiTestKit::findButtonByText (f.panel(), "DRAG CHORD");
    GuiTestKit::drag (dragChord, { 10.0f, 5.0f }, { -200.0f, -100.0f });
    EXPECT_TRUE (recorder.files.empty()) << "no chord played from note input: no drag";

    // Fixes this thread's random generator, so whatever the blocks below draw from it repeats in
    // each run.
    getThreadRandom().setSeed (7);
    BlockDriver driver (f.t.processor(), 512);
    driver.run (1);
    auto& keyboard = f.panel().getKeyboard();
    // The press just queues the key. The notes appear when the driver processes the next block,
    // whose note-ons are kept for comparison with the dragged file.
    GuiTestKit::mouseDown (keyboard, onWhiteKey (keyboard, 60));
    const auto played = noteOns (driver.process());
    ASSERT_FALSE (played.empty());

    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return label.findColour (juce::Label::textColourId).getAlpha() == 255; }))
        << "the name shows at full strength while the chord sounds";
    // The played chord is a pair: whether it sounds, and the chord itself. It is copied while
    // sounding so that the name can still be checked after the release.
    const auto chord = f.manager().renderer.playedChord.getValue().second;
    EXPECT_EQ (label.getText(), KWChordNaming::getChordName (chord));
    EXPECT_FALSE (label.getText().isEmpty());
    EXPECT_NE (label.getText(), "CMaj7");

    GuiTestKit::mouseUp (keyboard, onWhiteKey (keyboard, 60));
    // The release also needs processed blocks before the chord counts as ended and the fade can
    // begin.
    driver.run (2);
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return label.findColour (juce::Label::textColourId).getAlpha() == 0; }))
        << "the name fades out once the chord ends";
    EXPECT_EQ (label.getText(), KWChordNaming::getChordName (chord)) << "the name stays as last shown";

    // Many drag events in one press: one file, one drag.
    const auto named = isExportFileOfDrag ([&]
                                           { GuiTestKit::drag (dragChord, { 10.0f, 5.0f }, { -200.0f, -100.0f }, 12); },
                                           [&]
                                           { return recorder.files.empty() ? juce::File() : recorder.files[0]; });
    // Stops the test unless there is exactly one file, which also protects the indexing below.
    ASSERT_EQ (recorder.files.size(), 1u);
    EXPECT_TRUE (named) << recorder.files[0].getFullPathName();
    EXPECT_EQ (recorder.sources[0], &dragChord);
    const auto file = recorder.files[0];

    ReadBack back (file);
    ASSERT_TRUE (back.opened);
    // A positive JUCE time format is the number of ticks per quarter note.
    EXPECT_EQ (back.midi.getTimeFormat(), 960);
    // Compared as multisets, so the order of notes within the chord does not matter but their
    // number does.
    EXPECT_EQ (back.noteOns(), std::multiset<int> (played.begin(), played.end())) << "the chord's notes";
    file.deleteFile();
}

TEST (KWKeyboardPanel, TheNameTicksOnlyWhileItsStrengthChanges)
{
    GUI_TEST_REQUIRE_DISPLAY();
    StripFixture f;
    f.manager().sequencer.enabled.setValue (true, notifyOnly);
    auto& panel = f.panel();
    auto& label = panel.getChordNameLabel();
    const auto alpha = [&label]
    { return (int) label.findColour (juce::Label::textColourId).getAlpha(); };
    const auto chord = PatternChords::minorTriad();
    // Writes straight to the renderer's value, so chords start and end here without any audio
    // being processed.
    const auto play = [&] (bool sounding)
    { f.manager().renderer.playedChord.setValue ({ sounding, chord }, notifyOnly); };

    // The strip stops its own timer once the name has reached its final strength, so an idle strip
    // must come to rest.
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&panel]
                                        { return ! panel.isTimerRunning(); }))
        << "nothing sounds and nothing fades";
    EXPECT_EQ (alpha(), 0);

    play (true);
    // Checked with no pumping in between, so the change of the played chord has to start the timer
    // itself.
    EXPECT_TRUE (panel.isTimerRunning()) << "a chord's start brings the ticks back";
    // Logs the strength at each look while waiting. A value between 0 and 255 would mean that the
    // name fades in, whereas it has to appear at once.
    std::vector<int> rising;
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        {
                                            rising.push_back (alpha());
                                            return alpha() == 255; }));
    for (auto a : rising)
        EXPECT_TRUE (a == 0 || a == 255) << "shown in full at the first tick: " << a;
    EXPECT_FALSE (panel.isTimerRunning()) << "shown in full: nothing changes while the chord sounds";
    GuiTestKit::pumpBriefly();
    EXPECT_EQ (alpha(), 255);

    play (false);
    EXPECT_TRUE (panel.isTimerRunning()) << "a chord's end starts the fade";
    EXPECT_EQ (panel.getTimerInterval(), 100) << "a tick every 100 ms";
    // The ticks are driven here one by one, with no message loop between them: on a loaded
    // machine a late timer can deliver two ticks between two looks at the label.
    std::vector<int> seen { alpha() };
    // The limit is twice the expected number of ticks. A fade that never ends then fails on its
    // length instead of hanging the test.
    for (int tick = 0; tick < 30 && panel.isTimerRunning(); ++tick)
    {
        panel.timerCallback();
        seen.push_back (alpha());
    }
    // Two of the fade's 30 steps per 100 ms tick: 15 ticks (1.5 s), each 2/30 of full strength
    // below the last, the last at 0.
    std::vector<int> linear;
    // Each pass goes down by 255 x 2 / 30 = 17, which gives 255, 238, 221 and so on to 17 and 0.
    for (int step = 30; step >= 0; step -= 2)
        linear.push_back (juce::roundToInt (255.0f * (float) step / 30.0f));
    // Comparing the whole lists fixes the number of ticks as well as each value.
    EXPECT_EQ (seen, linear) << "a linear fade in 15 ticks";
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_LT (seen[i], seen[i - 1]);
    EXPECT_FALSE (panel.isTimerRunning()) << "faded out: the ticks stop";

    play (true);
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return alpha() == 255; }));
    // Catches a fade partway by waiting for the first drop below 255. The new chord then has to
    // bring the name back to full strength instead of letting the fade run on.
    play (false);
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return alpha() < 255; }));
    EXPECT_GT (alpha(), 0);
    EXPECT_TRUE (panel.isTimerRunning());
    play (true);
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return alpha() == 255; }))
        << "a new chord during a fade-out shows in full";
}

TEST (KWKeyboardPanel, DragSeqWritesTheSequenceOfBothPatterns)
{
    GUI_TEST_REQUIRE_DISPLAY();
    StripFixture f;
    auto& sequencer = f.manager().sequencer;

    // A one-step user chord at the start of the pattern, with three voices on and built on note
    // 64.
    KWChord c;
    c.mode = KWChordMode::time;
    for (int v = 0; v < 3; ++v)
        c.inversions[(size_t) v].enabled = 1;
    c.note = 64;
    c.firstStep = 0;
    c.steps = 1;
    KWChordList64 user;
    user.push_back (c);
    sequencer.humanChords.setValue (user, notifyOnly);
    // Emptied so that a note found in the file must come from the user chord.
    sequencer.zadurOzazid.setValue ({}, notifyOnly);

    DragRecorder recorder;
    auto& dragSeq = *GuiTestKit::findButtonByText (f.panel(), "DRAG SEQ");
    const auto named = isExportFileOfDrag ([&]
                                           { GuiTestKit::drag (dragSeq, { 10.0f, 5.0f }, { -200.0f, -100.0f }, 12); },
                                           [&]
                                           { return recorder.files.empty() ? juce::File() : recorder.files[0]; });
    ASSERT_EQ (recorder.files.size(), 1u) << "the sequence always drags, once per press";
    EXPECT_TRUE (named);

    ReadBack back (recorder.files[0]);
    ASSERT_TRUE (back.opened);
    EXPECT_EQ (back.midi.getTimeFormat(), 960);
    const auto notes = back.noteOns();
    ASSERT_FALSE (notes.empty());
    // A multiset is sorted, so its first element is the lowest note: the voices are stacked
    // upwards from 64. The assertion above makes sure there is an element to read.
    EXPECT_EQ (*notes.begin(), 64) << "the user chord, built on its note";

    // With the user pattern off its chord is left out.
    sequencer.humanEnabled.setValue (false, notifyOnly);
    // Both patterns now contribute nothing, yet the drag still has to deliver a readable file. A
    // second drag within the same minute gets the same file name, but the first file has been read
    // completely by then.
    GuiTestKit::drag (dragSeq, { 10.0f, 5.0f }, { -200.0f, -100.0f }, 4);
    ASSERT_EQ (recorder.files.size(), 2u);
    ReadBack empty (recorder.files[1]);
    ASSERT_TRUE (empty.opened);
    EXPECT_TRUE (empty.noteOns().empty());
    recorder.files[1].deleteFile();
}

} // namespace KWKeyboardPanelTests
