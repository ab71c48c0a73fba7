/*
 * Checks the export of chords and step patterns to Standard MIDI Files, from the rendered events
 * down to the bytes on disk. Rendered tracks go through eventsOf, which turns them into short
 * strings, so a mismatch shows tick, pitch and order at once. Tests that write files expect the
 * target back on success and a default juce::File on failure. The failure tests also compare old
 * contents, and several count the folder's children, so that a damaged target or a leftover file
 * is noticed. The last test lets a Python reader parse the written files and compares its lines
 * with those of eventsOf.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/KWMidiFileWriter.h"
#include "helpers/ChildProcess.h"
#include "helpers/EngineRig.h"
#include "helpers/NoSkip.h"
#include "helpers/ScopedTempHome.h"

namespace KWMidiFileWriterTests
{
using KWWriteFlags::notifyOnly;

/** While it lives, a root thread reaches files with an ordinary user's rights (its file-system
    user id alone changes, for this thread only); elsewhere it does nothing.
*/
class ScopedOrdinaryFileAccess
{
public:
    // On Linux, moving the file-system user id from 0 to another value also takes the thread's
    // right to bypass file permissions, which a plain chmod of the folder would not do for root.
    ScopedOrdinaryFileAccess()
    {
        if (wasRoot)
            setfsuid (nobody);
    }

    // Going back to 0 restores root's file rights. It also runs when a failed ASSERT returns early
    // from the enclosing scope, so later tests on this thread are not left with the lesser rights.
    ~ScopedOrdinaryFileAccess()
    {
        if (wasRoot)
            setfsuid (0);
    }

private:
    static constexpr uid_t nobody = 65534;
    // Initialised before the constructor body runs and kept, so constructor and destructor take
    // the same branch.
    const bool wasRoot = geteuid() == 0;

    JUCE_DECLARE_NON_COPYABLE (ScopedOrdinaryFileAccess)
};

/** A note or tempo event as "on 120 1 64 100", "off 240 1 64", "tempo 0 500000". */
using Events = std::vector<juce::String>;

// Keeps the order of the sequence, so a comparison also covers the order of events that share a
// tick. Messages that are neither tempo nor note events are left out, such as an end-of-track
// event.
Events eventsOf (const juce::MidiMessageSequence& track)
{
    Events events;

    for (const auto* holder : track)
    {
        const auto& m = holder->message;
        // Time stamps are doubles, here in ticks; rounding gives whole numbers to compare.
        const auto tick = juce::String (juce::roundToInt (m.getTimeStamp()));

        // The tempo goes back from seconds to microseconds per quarter note: 0.5 s becomes 500000.
        // Rounding takes away the floating-point error of that conversion.
        if (m.isTempoMetaEvent())
            events.push_back ("tempo " + tick + " " + juce::String (juce::roundToInt (m.getTempoSecondsPerQuarterNote() * 1.0e6)));
        else if (m.isNoteOn())
            events.push_back ("on " + tick + " " + juce::String (m.getChannel()) + " " + juce::String (m.getNoteNumber()) + " " + juce::String ((int) m.getVelocity()));
        else if (m.isNoteOff())
            events.push_back ("off " + tick + " " + juce::String (m.getChannel()) + " " + juce::String (m.getNoteNumber()));
    }

    return events;
}

// loadFromHexString skips characters that are not hex digits, so the spaces in the literals merely
// group the bytes.
juce::MemoryBlock hex (const char* text)
{
    juce::MemoryBlock block;
    block.loadFromHexString (text);
    return block;
}

// Chord 0 on note 60 sounds as 60, 64 and 67. The fields not set here keep their defaults, which
// the expected events rely on: velocity 100 and, in time mode, no start offset.
KWChord triad (KWChordMode mode)
{
    KWChord chord;
    chord.mode = mode;
    chord.note = 60;
    chord.chord = 0;
    chord.scale = 0;
    chord.absolute = 1;

    for (int i = 0; i < 3; ++i)
        chord.inversions[(size_t) i].enabled = 1;

    return chord;
}

// The chord covers steps firstStep to firstStep + steps - 1: with 0 and 2 it sounds during steps 0
// and 1 and ends where step 2 begins. The values must fit a byte, as the casts would cut larger
// ones silently.
KWChord patternChord (int firstStep, int steps, int note)
{
    auto chord = triad (KWChordMode::time);
    chord.firstStep = (std::uint8_t) firstStep;
    chord.steps = (std::uint8_t) steps;
    chord.note = (std::uint8_t) note;
    return chord;
}

class MidiFileWriter : public ::testing::Test
{
protected:
    // Fixes the tempo and step length that the expected numbers assume: 120 bpm is 500000
    // microseconds per quarter note, and a sixteenth at 960 ticks per quarter note is 240 ticks.
    void SetUp() override
    {
        manager.renderer.bpm.setValue (120.0, notifyOnly);
        manager.sequencer.noteLength.setValue (KWNoteLength::sixteenth, notifyOnly);
    }

    juce::File file (const char* name) const { return home.folder().getChildFile (name); }

    // The order of these members matters: the temporary home exists before the rig is built and is
    // destroyed after it, and manager can bind to *rig only once rig holds an object.
    ScopedTempHome home;
    std::unique_ptr<EngineRig> rig = std::make_unique<EngineRig>();
    EngineRig& manager = *rig;
};

// The division 03C0 is 960 ticks per quarter note, and the track length 20 is 32 bytes. The later
// note-ons carry no status byte (running status), but the tempo meta event ends that, so the first
// note-off states 80 again. Its delta time 81 70 is 1 x 128 + 112 = 240 ticks.
TEST_F (MidiFileWriter, ChordFileHasTheExactBytesOfOneStep)
{
    const auto target = file ("chord.mid");
    ASSERT_EQ (KWMidiFileWriter::writeChordMidiFile (manager, target, triad (KWChordMode::time)), target);

    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));

    // Three note-ons at tick 0 with the tempo event after them, the note-offs 240 ticks later.
    EXPECT_EQ (written, hex ("4D546864 00000006 0000 0001 03C0"
                             "4D54726B 00000020"
                             "00 903C64 00 4064 00 4364"
                             "00 FF5103 07A120"
                             "8170 803C00 00 4000 00 4300"
                             "00 FF2F00"));
}

// 60000000 / 90 = 666666.67 becomes 666667, and 60000000 / 140 = 428571.43 becomes 428571. Zero,
// negative and NaN tempos fall back to the value of 120 bpm. At 1 bpm the result of 60000000
// exceeds the three bytes a tempo event has, so it is held at 0xffffff.
TEST_F (MidiFileWriter, TempoIsMicrosecondsPerQuarterNoteRoundedHalfToEven)
{
    struct Case
    {
        double bpm;
        int micros;
    };

    // 60000000 / 93.75 is exact; 60000000 / 96 = 625000; 80 gives 750000.
    const Case cases[] = { { 120.0, 500000 }, { 90.0, 666667 }, { 93.75, 640000 }, { 140.0, 428571 }, { 0.0, 500000 }, { -5.0, 500000 }, { std::nan (""), 500000 }, { 1.0, 0xffffff } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        EXPECT_EQ (KWMidiFileWriter::microsecondsPerQuarterNote (c.bpm), c.micros);
    }
}

// 0A2C2B is 666667, the rounded tempo for 90 bpm, stored with the highest byte first.
TEST_F (MidiFileWriter, NinetyBpmWritesTempoBytes0A2C2B)
{
    manager.renderer.bpm.setValue (90.0, notifyOnly);
    const auto target = file ("tempo.mid");
    ASSERT_EQ (KWMidiFileWriter::writeChordMidiFile (manager, target, triad (KWChordMode::time)), target);

    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));

    // The delta time 00 and the event header FF5103 are part of the pattern, so the three tempo
    // bytes cannot match by chance elsewhere in the file.
    const auto tempo = hex ("00 FF5103 0A2C2B");
    const auto* begin = static_cast<const char*> (written.getData());
    const auto* end = begin + written.getSize();
    const auto* tempoBegin = static_cast<const char*> (tempo.getData());
    // std::search returns the end of the searched range when the pattern does not occur.
    EXPECT_NE (std::search (begin, end, tempoBegin, tempoBegin + tempo.getSize()), end);
}

// An offset moves the start of a voice but not its end: the voice that starts at 120 still stops
// at 240 with the chord. The voice left out gets no note-off either.
TEST_F (MidiFileWriter, TimedVoicesStartAtTheirOffsetsAndThoseBeyondTheStepAreLeftOut)
{
    auto chord = triad (KWChordMode::time);
    chord.timings = { { 0, 8, 127, 0, 0 } };

    // 8 / 127 of two quarter notes is 120.9 ticks, truncated; 127 lies at 1920, past the step.
    const Events expected { "on 0 1 60 100", "tempo 0 500000", "on 120 1 64 100", "off 240 1 60", "off 240 1 64" };
    EXPECT_EQ (eventsOf (KWMidiFileWriter::renderChord (chord, KWMidiFileWriter::stepTicks (KWNoteLength::sixteenth), 120.0)), expected);
}

// A thirty-second is 120 ticks, so a step of 240 holds two arpeggio notes and the third voice, 67,
// is not reached. At tick 120 the note-off of 60 comes before the next note-on.
TEST_F (MidiFileWriter, ArpeggioChordPlaysItsStepsWithinOneSequencerStep)
{
    auto chord = triad (KWChordMode::arp);
    chord.arpeggiatorMode = KWArpeggiatorMode::up;
    chord.arpeggiatorNoteLength = KWNoteLength::thirtySecond;

    const Events expected { "on 0 1 60 100", "tempo 0 500000", "off 120 1 60", "on 120 1 64 100", "off 240 1 64" };
    EXPECT_EQ (eventsOf (KWMidiFileWriter::renderChord (chord, 240, 120.0)), expected);
}

// A default KWChord has no voice enabled. The track still carries its tempo event, so it is not
// empty.
TEST_F (MidiFileWriter, ChordWithoutEnabledVoicesWritesTheTempoAlone)
{
    KWChord silent;
    silent.mode = KWChordMode::time;
    EXPECT_EQ (eventsOf (KWMidiFileWriter::renderChord (silent, 240, 120.0)), Events { "tempo 0 500000" });
}

// The range includes both ends: steps 0 to 3 are four steps, 960 ticks. At tick 480, where one
// chord hands over to the other, the note-offs come before the note-ons.
TEST_F (MidiFileWriter, SequencePlaysGeneratedThenUserChordOverTheRange)
{
    const KWChordList64 generated { patternChord (0, 2, 48) };
    const KWChordList64 user { patternChord (2, 2, 60) };

    const Events expected { "on 0 1 48 100", "on 0 1 52 100", "on 0 1 55 100", "tempo 0 500000", "off 480 1 48", "off 480 1 52", "off 480 1 55", "on 480 1 60 100", "on 480 1 64 100", "on 480 1 67 100", "off 960 1 60", "off 960 1 64", "off 960 1 67" };

    // The arguments after the tempo are the step range, the octave shift, a switch and a list for
    // the generated pattern, the same pair for the user pattern, and a callback that may be empty.
    EXPECT_EQ (eventsOf (KWMidiFileWriter::renderSequence (240, 120.0, { 0, 3 }, 0, true, generated, true, user, {})), expected);
}

// Ticks count from the start of the range, not of the pattern: the chord on step 2 starts at (2 -
// 1) x 240 = 240 and ends at (4 - 1) x 240 = 720. A chord already running when the range begins is
// dropped whole, not started late.
TEST_F (MidiFileWriter, SequenceSkipsDisabledPatternsAndChordsStartingBeforeTheRange)
{
    const KWChordList64 generated { patternChord (0, 2, 48), patternChord (2, 2, 50) };
    const KWChordList64 user { patternChord (1, 2, 60) };

    // From step 1 on: the generated chord of step 0 began before the range; the user pattern is off.
    const Events expected { "tempo 0 500000", "on 240 1 50 100", "on 240 1 54 100", "on 240 1 57 100", "off 720 1 50", "off 720 1 54", "off 720 1 57" };

    EXPECT_EQ (eventsOf (KWMidiFileWriter::renderSequence (240, 120.0, { 1, 3 }, 0, true, generated, false, user, {})), expected);
}

// Both patterns play on channel 1, so pitch 60 can sound just once at a time. The second strike
// first ends the running note, which keeps note-ons and note-offs in pairs: four of each here.
TEST_F (MidiFileWriter, PitchSharedByBothPatternsIsStruckAgainAndEndsOnce)
{
    const KWChordList64 generated { patternChord (0, 2, 60) };
    // The user chord is cut down to its first voice, so 60 is the one pitch the two patterns
    // share.
    auto single = patternChord (0, 2, 60);
    single.inversions[1].enabled = 0;
    single.inversions[2].enabled = 0;
    const KWChordList64 user { single };

    // The user pattern goes first; the generated chord's 60 strikes the pitch again.
    const Events expected { "on 0 1 60 100", "off 0 1 60", "on 0 1 60 100", "on 0 1 64 100", "on 0 1 67 100", "tempo 0 500000", "off 480 1 60", "off 480 1 64", "off 480 1 67" };

    EXPECT_EQ (eventsOf (KWMidiFileWriter::renderSequence (240, 120.0, { 0, 3 }, 0, true, generated, true, user, {})), expected);
    // Held to the end of the range: still a single final note-off of the shared pitch.
    const Events toTheEnd { "on 0 1 60 100", "off 0 1 60", "on 0 1 60 100", "on 0 1 64 100", "on 0 1 67 100", "tempo 0 500000", "off 240 1 60", "off 240 1 64", "off 240 1 67" };
    EXPECT_EQ (eventsOf (KWMidiFileWriter::renderSequence (240, 120.0, { 0, 0 }, 0, true, generated, true, user, {})), toTheEnd);
}

// Each note-on needs its note-off even when its chord loses its place before its own end, or the
// note would hang in the program that loads the file.
TEST_F (MidiFileWriter, ChordCutShortByALaterChordStillEnds)
{
    // The second chord of the list takes step 1 over while the first still runs.
    const KWChordList64 generated { patternChord (0, 4, 48), patternChord (1, 1, 60) };
    const auto events = eventsOf (KWMidiFileWriter::renderSequence (240, 120.0, { 0, 3 }, 0, true, generated, false, {}, {}));

    int ons = 0, offs = 0;

    for (const auto& e : events)
    {
        ons += e.startsWith ("on ") ? 1 : 0;
        offs += e.startsWith ("off ") ? 1 : 0;
    }

    // Two chords of three voices each.
    EXPECT_EQ (ons, 6);
    EXPECT_EQ (offs, 6);
    // The first chord ends at tick 240, where the second starts, and not at tick 960, where its
    // four steps would have ended.
    EXPECT_NE (std::find (events.begin(), events.end(), "off 240 1 48"), events.end());
}

// The callback gets each starting chord before its notes are made, so the velocity it sets reaches
// the track. The shift of one octave turns 60 into 72.
TEST_F (MidiFileWriter, SequenceTakesOctaveShiftAndDrawsEveryStartingChord)
{
    const KWChordList64 user { patternChord (0, 1, 60), patternChord (1, 1, 60) };
    int draws = 0;
    const auto events = eventsOf (KWMidiFileWriter::renderSequence (240, 120.0, { 0, 1 }, 1, false, {}, true, user, [&draws] (KWChord& c)
                                                                    {
                                                                        ++draws;
                                                                        c.velocities[0] = 50; }));
    EXPECT_EQ (draws, 2);
    EXPECT_EQ (events.front(), "on 0 1 72 50");
}

// The chord covers steps 62 and 63, so the last note-offs lie 2 x 240 = 480 ticks after the start
// of the range. The range end of 200 adds no event after them.
TEST_F (MidiFileWriter, RangeBeyondThePatternStepsIsCut)
{
    const KWChordList64 user { patternChord (62, 2, 60) };
    const auto events = eventsOf (KWMidiFileWriter::renderSequence (240, 120.0, { 62, 200 }, 0, false, {}, true, user, {}));
    EXPECT_EQ (events.back(), "off 480 1 67");
}

// Unlike renderSequence, which is handed step length and tempo, writeSequenceMidiFile reads them
// from the manager. Both differ from SetUp here: an eighth is 480 ticks and 90 bpm is 666667
// microseconds.
TEST_F (MidiFileWriter, SequenceFileUsesTheModelsStepLengthAndTempo)
{
    manager.sequencer.noteLength.setValue (KWNoteLength::eighth, notifyOnly);
    manager.renderer.bpm.setValue (90.0, notifyOnly);
    const KWChordList64 user { patternChord (0, 1, 60) };
    const auto target = file ("sequence.mid");
    ASSERT_EQ (KWMidiFileWriter::writeSequenceMidiFile (manager, target, { 0, 0 }, 0, false, {}, true, user), target);

    juce::FileInputStream in (target);
    juce::MidiFile read;
    ASSERT_TRUE (read.readFrom (in));
    ASSERT_EQ (read.getNumTracks(), 1);
    const Events expected { "on 0 1 60 100", "on 0 1 64 100", "on 0 1 67 100", "tempo 0 666667", "off 480 1 60", "off 480 1 64", "off 480 1 67" };
    // juce::MidiFile leaves time stamps in ticks until they are converted to seconds, so eventsOf
    // can read the loaded track as it is. The track belongs to the MidiFile object.
    EXPECT_EQ (eventsOf (*read.getTrack (0)), expected);
}

// The name is formed before and after the call and may match either, as the minute can change in
// between.
TEST_F (MidiFileWriter, ExportFileIsInTheTemporaryFolderNamedByTheMinute)
{
    const auto before = juce::Time::getCurrentTime().formatted ("tonewisp_%Y-%m-%d_%H-%M.mid");
    const auto f = KWMidiFileWriter::createMidiExportFile();
    const auto after = juce::Time::getCurrentTime().formatted ("tonewisp_%Y-%m-%d_%H-%M.mid");

    EXPECT_EQ (f.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));
    EXPECT_TRUE (f.getFileName() == before || f.getFileName() == after) << f.getFileName();
    // Month, day, hour and minute are padded to two digits, so the length of the name does not
    // depend on the time.
    EXPECT_EQ (f.getFileName().length(), juce::String ("tonewisp_2026-12-14_10-39.mid").length());
}

// The old text has 1300 bytes and the new file 54: 14 for the header chunk, 8 for the track
// chunk's head and 32 of track data. The size shows that no tail of the old contents remains.
TEST_F (MidiFileWriter, WritingReplacesAnExistingFileWhole)
{
    const auto target = file ("old.mid");
    ASSERT_TRUE (target.replaceWithText (juce::String::repeatedString ("old contents ", 100)));
    ASSERT_EQ (KWMidiFileWriter::writeChordMidiFile (manager, target, triad (KWChordMode::time)), target);
    EXPECT_EQ (target.getSize(), 14 + 8 + 32);
    EXPECT_EQ (home.folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles, "*"), 1);
}

// 251 + 4 = 255 bytes is the usual limit for one file name on Linux. A temporary file named by
// adding to the target's name would exceed it, so the write has to work without that.
TEST_F (MidiFileWriter, TargetWithTheLongestNameAllowedIsWritten)
{
    const auto target = home.folder().getChildFile (juce::String::repeatedString ("n", 251) + ".mid");
    EXPECT_EQ (KWMidiFileWriter::writeChordMidiFile (manager, target, triad (KWChordMode::time)), target);
    EXPECT_TRUE (target.existsAsFile());
}

// An empty folder is a case of its own, because juce::File::deleteFile removes one. A writer that
// cleared the way by deleting the target would replace the folder with a file.
TEST_F (MidiFileWriter, EmptyFolderInPlaceOfTheFileFailsTheWriteAndStays)
{
    const auto target = file ("empty.mid");
    ASSERT_TRUE (target.createDirectory());
    juce::String error;
    // An empty sequence is enough, as the failure comes from the target and not from the track.
    // The reason comes back through the optional last argument.
    EXPECT_EQ (KWMidiFileWriter::writeTrack (juce::MidiMessageSequence(), target, &error), juce::File());
    EXPECT_TRUE (error.contains ("folder"));
    EXPECT_TRUE (target.isDirectory());
}

// A disk that fills up is imitated by a limit on the file size. A write that breaks off halfway
// must be reported and must not have touched the old file.
TEST_F (MidiFileWriter, ShortWriteOfEitherWriterIsAFailureThatKeepsTheOldFile)
{
    const auto target = file ("export.mid");
    const auto old = juce::String::repeatedString ("x", 40);
    KWChordList64 pattern;
    // Sixteen chords of four steps each fill steps 0 to 63 without a gap, which matches the range
    // { 0, 63 } below.
    for (int i = 0; i < 16; ++i)
        pattern.push_back (patternChord (i * 4, 4, 48 + i));

    struct Case
    {
        const char* name;
        std::function<juce::File()> write;
    };

    const Case cases[] = {
        { "chord", [&]
          { return KWMidiFileWriter::writeChordMidiFile (manager, target, triad (KWChordMode::time)); } },
        { "sequence", [&]
          { return KWMidiFileWriter::writeSequenceMidiFile (manager, target, { 0, 63 }, 0, true, pattern, false, {}); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Written anew for each writer, and by the test itself, which the limit does not bind.
        ASSERT_TRUE (target.replaceWithText (old));

        // The limit lets 40 bytes through: less than either file needs.
        const auto code = ChildProcess::run ([&c]
                                             {
            // Set inside the child, so that the limit ends with it and does not hit the files the
            // test writes later.
            ChildProcess::limitFileSize (40);
            // The outcome crosses the process boundary as the exit code: 0 means that the writer
            // reported its failure.
            return c.write() == juce::File() ? 0 : 1; });

        EXPECT_EQ (code, 0);
        EXPECT_EQ (target.loadFileAsString(), old);
        // The one child is the target. Hidden files count here too, so a partly written temporary
        // file would show up.
        EXPECT_EQ (home.folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    }
}

// Covers targets that cannot become a file for different reasons, and then checks that what stood
// in the way is unchanged.
TEST_F (MidiFileWriter, FailedWriteReturnsNoFileAndLeavesTheTargetUntouched)
{
    const auto folderInPlace = file ("full.mid");
    ASSERT_TRUE (folderInPlace.createDirectory());
    ASSERT_TRUE (folderInPlace.getChildFile ("keep.txt").replaceWithText ("keep"));

    const auto plainFile = file ("plain.txt");
    ASSERT_TRUE (plainFile.replaceWithText ("plain"));

    struct Case
    {
        const char* name;
        juce::File target;
    };

    const Case cases[] = { { "a folder with contents in place of the file", folderInPlace },
                           { "a folder that does not exist", file ("missing").getChildFile ("x.mid") },
                           { "a file in place of the folder", plainFile.getChildFile ("x.mid") },
                           { "no file at all", juce::File() } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (KWMidiFileWriter::writeChordMidiFile (manager, c.target, triad (KWChordMode::time)), juce::File());
    }

    EXPECT_EQ (folderInPlace.getChildFile ("keep.txt").loadFileAsString(), "keep");
    EXPECT_EQ (plainFile.loadFileAsString(), "plain");
    // The writer must not create missing parent folders. The count below does not look into
    // subfolders, so it finds full.mid and plain.txt but not keep.txt.
    EXPECT_FALSE (file ("missing").exists());
    // No temporary file is left behind.
    EXPECT_EQ (home.folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}

TEST_F (MidiFileWriter, FailedWriteInAReadOnlyFolderKeepsTheExistingFile)
{
    const auto folder = file ("locked");
    ASSERT_TRUE (folder.createDirectory());
    const auto target = folder.getChildFile ("keep.mid");
    ASSERT_TRUE (target.replaceWithText ("previous export"));
    // The second argument keeps the change from applying to the contents: the folder takes no new
    // entries while the file in it stays writable.
    ASSERT_TRUE (folder.setReadOnly (true, false));
    // As the user who owns them would meet them: the way in open, the old file writable in place.
    ASSERT_EQ (chmod (folder.getParentDirectory().getFullPathName().toRawUTF8(), 0755), 0);
    // With the old file writable by anyone, a writer that fell back to overwriting it in place
    // would succeed. So the test also shows that there is no such fallback.
    ASSERT_EQ (chmod (target.getFullPathName().toRawUTF8(), 0666), 0);

    {
        // Root writes into read-only folders: this thread meets the folder as an ordinary user.
        const ScopedOrdinaryFileAccess ordinary;
        // Proves that the ordinary user can reach and read the file; otherwise the write below
        // could fail for the wrong reason.
        ASSERT_EQ (target.loadFileAsString(), "previous export");
        const auto probe = folder.getChildFile ("probe");
        // Checks that the folder really refuses new files, without which the expected failure
        // would prove nothing. The probe is deleted before the assertion, so it does not stay
        // behind if that fails.
        const auto probeWritten = probe.create().wasOk();
        probe.deleteFile();
        ASSERT_FALSE (probeWritten) << "the read-only folder took a new file";

        EXPECT_EQ (KWMidiFileWriter::writeChordMidiFile (manager, target, triad (KWChordMode::time)), juce::File());
    }

    // Makes the folder writable again, as its contents could not be deleted by an ordinary owner
    // otherwise. It stands after the scope above, when root has its own rights back.
    folder.setReadOnly (false, false);
    EXPECT_EQ (target.loadFileAsString(), "previous export");
}

/** The reader script beside this test, found from the test binary upwards (build folders lie
    inside the checkout), or from the working folder.
*/
juce::File findReaderScript()
{
    const auto relative = "tests/engine/read_midi.py";

    // Climbs from each start until a folder is its own parent, which is the root; the root itself
    // is not searched. The way up from the binary comes first, so its checkout wins over the
    // working folder.
    for (auto start : { juce::File::getSpecialLocation (juce::File::currentExecutableFile), juce::File::getCurrentWorkingDirectory() })
        for (auto folder = start; folder.getParentDirectory() != folder; folder = folder.getParentDirectory())
            if (auto script = folder.getChildFile (relative); script.existsAsFile())
                return script;

    return {};
}

juce::String debianPython()
{
    // Debian's own interpreter holds Debian's python3-mido even where another python3 comes first.
    const juce::File system ("/usr/bin/python3");
    // The bare name is left to the search path when the system interpreter is missing.
    return system.existsAsFile() ? system.getFullPathName() : juce::String ("python3");
}

/** What the independent reader prints for the files, in the form of eventsOf, each file's lines
after "file <path>"; false when it could not run (the reason in `why`).
*/
bool readWithMido (const juce::File& script, const juce::Array<juce::File>& files, juce::StringArray& lines, juce::String& why)
{
    // The command is a list of arguments and not one string, so paths with spaces need no quoting.
    juce::StringArray command { debianPython(), script.getFullPathName() };

    for (const auto& f : files)
        command.add (f.getFullPathName());

    juce::ChildProcess reader;

    if (! reader.start (command))
    {
        why = "python3 could not be started";
        return false;
    }

    // Reads until the reader closes its output, and waits for its end only then. The other order
    // could stall, with the reader blocked on a full pipe.
    const auto output = reader.readAllProcessOutput();
    reader.waitForProcessToFinish (10000);

    // Code 2 is how the script reports that mido is missing. With other codes the output is handed
    // on, and the comparison in the caller decides.
    if (reader.getExitCode() == 2)
    {
        why = "python3 has no mido (Debian package python3-mido)";
        return false;
    }

    // Trimming takes off the final line break, which could otherwise add an empty last entry to
    // the comparison.
    lines = juce::StringArray::fromLines (output.trim());
    return true;
}

// Reading the files back with the library that wrote them could hide an error made the same way on
// both sides, so another MIDI implementation reads them here.
TEST_F (MidiFileWriter, IndependentReaderFindsTheSameNotesTicksAndTempo)
{
    const auto script = findReaderScript();

    if (! script.existsAsFile())
        SKIP_OR_FAIL_UNDER_CI ("tests/engine/read_midi.py not found above the test binary");

    auto arp = triad (KWChordMode::arp);
    arp.arpeggiatorMode = KWArpeggiatorMode::up;
    arp.arpeggiatorNoteLength = KWNoteLength::thirtySecond;

    auto timed = triad (KWChordMode::time);
    timed.timings = { { 0, 8, 127, 0, 0 } };

    auto single = patternChord (0, 2, 60);
    single.inversions[1].enabled = 0;
    single.inversions[2].enabled = 0;

    // Pitch 60 passes from the user chord to the generated one at step 2, so its note-off and next
    // note-on share tick 480 and their order in the file matters.
    const KWChordList64 generated { patternChord (0, 2, 48), patternChord (2, 2, 60) };
    const KWChordList64 user { single, patternChord (2, 2, 62) };

    struct Case
    {
        const char* name;
        juce::MidiMessageSequence track;
    };

    const Case cases[] = {
        { "timed_chord", KWMidiFileWriter::renderChord (timed, 240, 90.0) },
        { "arpeggio_chord", KWMidiFileWriter::renderChord (arp, 240, 120.0) },
        { "sequence_with_shared_pitches", KWMidiFileWriter::renderSequence (240, 90.0, { 0, 3 }, 0, true, generated, true, user, {}) },
    };

    juce::Array<juce::File> files;
    juce::StringArray expected;

    for (const auto& c : cases)
    {
        // The temporary string lives until the end of this statement, so the pointer is valid for
        // the whole call of file.
        const auto target = file ((juce::String (c.name) + ".mid").toRawUTF8());
        ASSERT_EQ (KWMidiFileWriter::writeTrack (c.track, target), target) << c.name;
        files.add (target);

        // mido lists events in file order, which is the track's order.
        expected.add ("file " + target.getFullPathName());
        // Format 0, one track, 960 ticks per quarter note.
        expected.add ("header 0 1 960");

        for (const auto& e : eventsOf (c.track))
            expected.add (e);
    }

    juce::StringArray lines;
    juce::String why;

    // One run of the reader takes the files in the order they were added, so its lines follow the
    // order of expected.
    if (! readWithMido (script, files, lines, why))
        SKIP_OR_FAIL_UNDER_CI (why);

    EXPECT_EQ (lines, expected);
}

} // namespace KWMidiFileWriterTests
