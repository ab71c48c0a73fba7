#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "core/KWFileLock.h"
#include "helpers/JournalEntries.h"
#include "helpers/PresetsFolder.h"
#include "helpers/ReplacingAll.h"
#include "helpers/ScopedReadFailure.h"
#include "helpers/ScopedSmallDisk.h"
#include "helpers/ScopedTempHome.h"
#include "processor/KWProcessor.h"
#include "processor/presets/KWPresetsCounter.h"
#include "processor/presets/KWPresetsFile.h"
#include "processor/presets/KWPresetsJournal.h"
#include "processor/presets/KWPresetsJournalCodec.h"
#include "processor/presets/KWPresetsJournals.h"

namespace KWPresetsJournalTests
{
using Operation = KWPresetsJournal::Entry::Operation;

/** How many journals a merge could not read whole. */
int unreadableJournals (const KWPresetsFile::Outcome& outcome)
{
    return (int) std::count_if (outcome.notes.begin(), outcome.notes.end(), [] (const KWPresetsStatus& note)
                                { return note.code == KWPresetsStatus::Code::journalsUnreadable; });
}

/** The first copy a merge kept aside, by name; empty when it kept none. */
juce::String keptAside (const KWPresetsFile::Outcome& outcome)
{
    for (const auto& note : outcome.notes)
        if (note.code == KWPresetsStatus::Code::fileKeptAside || note.code == KWPresetsStatus::Code::changesKeptAside)
            return note.fileName;

    return {};
}

/** The first journal's name a merge found holding no regular file; empty when none. */
juce::String plantedJournal (const KWPresetsFile::Outcome& outcome)
{
    const auto* planted = outcome.firstNote (KWPresetsStatus::Code::notARegularFile);
    return planted != nullptr ? planted->fileName : juce::String();
}

// Frames stamped alike are alike in size, whenever they are made.
constexpr juce::int64 stamp = 0;

using JournalEntries::nameOf;
using JournalEntries::session;

juce::StringArray sessionNames (const KWPresetsFile::Contents& c)
{
    juce::StringArray names;
    for (const auto& p : c.sessions)
        names.add (p.name);
    return names;
}

juce::MemoryBlock bytesOf (const std::vector<KWPresetsJournal::Entry>& entries)
{
    juce::MemoryBlock bytes;
    for (const auto& entry : entries)
        bytes.append (KWPresetsJournalCodec::encode (entry, stamp).getData(), KWPresetsJournalCodec::encode (entry, stamp).getSize());
    return bytes;
}

TEST (PresetsJournal, AJournalCutAtAnyByteOfItsLastEntryLosesThatEntryAlone)
{
    ScopedTempHome home;
    const KWPresetsFile file;
    ASSERT_TRUE (file.update (replacingAll ({ { session ("kept", 1) }, {}, {}, {} })));
    const auto before = file.getFile().loadFileAsString();

    const std::vector<KWPresetsJournal::Entry> entries {
        KWPresetsChanges::entry (Operation::add, session ("first", 2)),
        KWPresetsChanges::entry (Operation::remove, session ("kept", 1)),
        KWPresetsChanges::entry (Operation::add, session ("last", 3)),
    };
    const auto whole = bytesOf (entries);
    const auto lastStart = whole.getSize() - KWPresetsJournalCodec::encode (entries.back(), stamp).getSize();
    const auto journal = file.getFile().getSiblingFile ("presets.xml.cut.journal");

    for (auto cut = lastStart; cut <= whole.getSize(); ++cut)
    {
        SCOPED_TRACE (cut - lastStart);
        const auto complete = cut == whole.getSize();
        ASSERT_TRUE (file.getFile().replaceWithText (before));
        ASSERT_TRUE (journal.replaceWithData (whole.getData(), cut));

        const auto read = KWPresetsJournalCodec::decode (whole.getData(), cut);
        ASSERT_EQ (read.size(), complete ? 3u : 2u);

        // The next writer merges what is whole and removes the journal.
        ASSERT_TRUE (file.update ({}));
        EXPECT_EQ (sessionNames (file.read()), complete ? juce::StringArray ("first", "last") : juce::StringArray ("first"));
        EXPECT_FALSE (journal.exists());
    }

    // An instance that loads a cut journal merges it the same way.
    ASSERT_TRUE (file.getFile().replaceWithText (before));
    ASSERT_TRUE (journal.replaceWithData (whole.getData(), lastStart + 7));
    KWProcessor processor;
    juce::StringArray loaded;
    for (const auto& p : processor.manager.presetsManager.sessionPresets.getValue())
        loaded.add (p.name);
    EXPECT_EQ (loaded, juce::StringArray ("first"));
    EXPECT_EQ (sessionNames (file.read()), juce::StringArray ("first"));
    EXPECT_FALSE (journal.exists());
}

TEST (PresetsJournal, ChangesOfSeveralJournalsMergeInTheOrderTheyWereMade)
{
    ScopedTempHome home;
    const KWPresetsFile file;
    const auto seq = [] (const char* name, int padIndex)
    { return KWSequencerPreset { false, padIndex, name, std::make_shared<juce::XmlElement> ("SequencerPreset") }; };
    ASSERT_TRUE (file.update (replacingAll ({ {}, { seq ("shared", 16), seq ("other", 2) }, {}, {} })));

    KWPresetsJournal first (file.getFile()), second (file.getFile());
    ASSERT_TRUE (first.append ({ KWPresetsChanges::entry (Operation::bind, seq ("shared", 16), 3) }));
    ASSERT_TRUE (second.append ({ KWPresetsChanges::entry (Operation::add, session ("from second", 1)) }));
    ASSERT_TRUE (second.append ({ KWPresetsChanges::entry (Operation::bind, seq ("shared", 3), 7) }));
    ASSERT_TRUE (first.append ({ KWPresetsChanges::entry (Operation::remove, seq ("other", 2)) }));
    EXPECT_TRUE (first.holdsEntries());

    ASSERT_TRUE (file.update ({}));
    const auto c = file.read();
    ASSERT_EQ (c.sequencers.size(), 1u);
    EXPECT_EQ (c.sequencers[0].padIndex, 7) << "the later binding wins";
    EXPECT_EQ (sessionNames (c), juce::StringArray ("from second"));
    EXPECT_FALSE (first.holdsEntries());
    EXPECT_FALSE (second.holdsEntries());
    EXPECT_EQ (filesBesidePresets (file.getFile()), juce::StringArray());
}

// Changes made back and forth between two instances are merged in the order they were made,
// whatever the wall clock did meanwhile: only the shared numbers order them.
TEST (PresetsJournal, ChangesKeepTheOrderTheyWereMadeInAcrossJournals)
{
    ScopedTempHome home;
    const KWPresetsFile file;
    ASSERT_TRUE (file.update (replacingAll ({})));

    KWPresetsJournal first (file.getFile()), second (file.getFile());
    ASSERT_TRUE (first.append ({ KWPresetsChanges::entry (Operation::add, session ("x", 1)) }));
    ASSERT_TRUE (second.append ({ KWPresetsChanges::entry (Operation::remove, session ("x", 1)) }));
    ASSERT_TRUE (second.append ({ KWPresetsChanges::entry (Operation::add, session ("y", 2)) }));
    ASSERT_TRUE (first.append ({ KWPresetsChanges::entry (Operation::remove, session ("y", 2)) }));
    ASSERT_TRUE (first.append ({ KWPresetsChanges::entry (Operation::add, session ("z", 3)) }));

    EXPECT_EQ (sessionNames (file.readWithJournals()), juce::StringArray ("z")) << "read without the lock";
    ASSERT_TRUE (file.update ({}));
    EXPECT_EQ (sessionNames (file.read()), juce::StringArray ("z"));
}

TEST (PresetsJournal, AMergeRepeatedAfterACrashChangesNothingMore)
{
    ScopedTempHome home;
    const KWPresetsFile file;
    ASSERT_TRUE (file.update (replacingAll ({ { session ("kept", 1) }, {}, {}, {} })));
    KWPresetsJournal first (file.getFile()), second (file.getFile());
    ASSERT_TRUE (first.append ({ KWPresetsChanges::entry (Operation::add, session ("saved", 2)) }));
    ASSERT_TRUE (second.append ({ KWPresetsChanges::entry (Operation::remove, session ("kept", 1)) }));

    // The merge ends right after the file was replaced, before any journal is removed: the
    // claimed journals are put back as a crash would leave them.
    std::vector<std::pair<juce::File, juce::MemoryBlock>> claimed;
    KWPresetsFile::setMergeStepHookForTesting ([&] (KWPresetsFile::MergeStep step)
                                               {
        if (step == KWPresetsFile::MergeStep::renamed)
            for (const auto& journal : KWPresetsJournals::findJournals (file.getFile()))
            {
                juce::MemoryBlock bytes;
                journal.loadFileAsData (bytes);
                claimed.push_back ({ journal, bytes });
            } });
    ASSERT_TRUE (file.update ({}));
    KWPresetsFile::setMergeStepHookForTesting (nullptr);
    ASSERT_EQ (claimed.size(), 2u);
    const auto merged = file.getFile().loadFileAsString();

    for (const auto& [journal, bytes] : claimed)
        ASSERT_TRUE (journal.replaceWithData (bytes.getData(), bytes.getSize()));

    // Another instance deleted the saved preset in between.
    KWPresetsJournal third (file.getFile());
    ASSERT_TRUE (third.append ({ KWPresetsChanges::entry (Operation::remove, session ("saved", 2)) }));
    ASSERT_TRUE (file.update ({}));
    EXPECT_TRUE (sessionNames (file.read()).isEmpty()) << "neither the save nor the removed preset comes back";
    EXPECT_TRUE (KWPresetsJournals::findJournals (file.getFile()).isEmpty());
    EXPECT_NE (file.getFile().loadFileAsString(), merged);
}

// Changes journaled while the counter was busy wait for their numbers: the next merger with the
// counter gives them, in the order the journal holds them, and stores them before anything is
// merged, so that a merge stopped after the claim applies none of them twice.
TEST (PresetsJournal, ChangesJournaledWhileTheCounterWasBusyAreNumberedInTheirOrderAndAppliedOnce)
{
    ScopedTempHome home;
    const KWPresetsFile file;
    ASSERT_TRUE (file.update (KWPresetsChanges::addSession (session ("kept", 1))));
    KWPresetsJournal journal (file.getFile());

    {
        const KWFileLock counter (KWPresetsCounter::fileFor (file.getFile()), 0, "presets counter");
        ASSERT_TRUE (counter.isHeld());

        for (const auto& change : { KWPresetsChanges::entry (Operation::add, session ("x", 1)),
                                    KWPresetsChanges::entry (Operation::add, session ("y", 1)),
                                    KWPresetsChanges::entry (Operation::remove, session ("x", 1)) })
        {
            const auto appended = journal.append ({ change });
            ASSERT_TRUE (appended) << appended.error;
            EXPECT_FALSE (appended.numbered);
        }

        // A merger without the counter leaves them where they are.
        ASSERT_FALSE (file.update ({}));
        EXPECT_EQ (sessionNames (file.read()), juce::StringArray ("kept"));
        EXPECT_TRUE (journal.holdsEntries());
    }

    // Numbered once the counter is free, even when the merge then stops after the claim.
    const auto later = journal.append ({ KWPresetsChanges::entry (Operation::add, session ("z", 1)) });
    EXPECT_FALSE (later.numbered) << "after changes that wait, a change waits too, to keep their order";

    KWPresetsFile::setMergeStepHookForTesting ([] (KWPresetsFile::MergeStep step)
                                               {
        if (step == KWPresetsFile::MergeStep::claimed)
            throw std::runtime_error ("stopped"); });
    EXPECT_THROW (file.update ({}), std::runtime_error);
    KWPresetsFile::setMergeStepHookForTesting (nullptr);

    ASSERT_TRUE (file.update ({}));
    ASSERT_TRUE (file.update ({}));
    EXPECT_EQ (sessionNames (file.read()), juce::StringArray ("kept", "y", "z"));
    EXPECT_FALSE (journal.holdsEntries());
    EXPECT_TRUE (KWPresetsJournals::findJournals (file.getFile()).isEmpty());
}

// An instance holding the counter takes its number, then makes its journal: a merger without the
// counter that listed the folder just before may see a later number and not that one. It never
// records a number it did not see, so the change still reaches the file once its journal is there.
TEST (PresetsJournal, AMergerWithoutTheCounterNeverRecordsPastANumberNotSeenYet)
{
    ScopedTempHome home;
    const KWPresetsFile file;
    ASSERT_TRUE (file.update (KWPresetsChanges::addSession (session ("kept", 1))));

    const auto numbered = [] (const KWSessionPreset& preset, juce::int64 number)
    {
        auto entry = KWPresetsChanges::entry (Operation::add, preset);
        entry.number = number;
        return entry;
    };

    const auto first = file.getFile().getSiblingFile ("presets.xml.first-1.journal");
    const auto second = file.getFile().getSiblingFile ("presets.xml.second-1.journal");
    ASSERT_TRUE (second.replaceWithData (bytesOf ({ numbered (session ("second", 2), 2) }).getData(), bytesOf ({ numbered (session ("second", 2), 2) }).getSize()));

    {
        const KWFileLock counter (KWPresetsCounter::fileFor (file.getFile()), 0, "presets counter");
        ASSERT_TRUE (counter.isHeld());
        file.update ({});
        EXPECT_EQ (sessionNames (file.read()), juce::StringArray ("kept")) << "number 1 is not seen yet";

        // Number 1's journal arrives while the counter is still held.
        ASSERT_TRUE (first.replaceWithData (bytesOf ({ numbered (session ("first", 1), 1) }).getData(), bytesOf ({ numbered (session ("first", 1), 1) }).getSize()));
        ASSERT_TRUE (file.update ({}));
        EXPECT_EQ (sessionNames (file.read()), juce::StringArray ("kept", "first", "second"));
    }

    ASSERT_TRUE (file.update ({}));
    EXPECT_EQ (sessionNames (file.read()), juce::StringArray ("kept", "first", "second"));
    EXPECT_TRUE (KWPresetsJournals::findJournals (file.getFile()).isEmpty());
}

TEST (PresetsJournal, AJournalHoldingDamageHasItsBytesKeptAsideAndItsWholeEntriesMerged)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        juce::StringArray merged;
    };

    auto middle = bytesOf ({ KWPresetsChanges::entry (Operation::add, session ("a", 1)),
                             KWPresetsChanges::entry (Operation::add, session ("b", 1)),
                             KWPresetsChanges::entry (Operation::add, session ("c", 1)) });
    static_cast<char*> (middle.getData())[KWPresetsJournalCodec::encode (KWPresetsChanges::entry (Operation::add, session ("a", 1)), stamp).getSize() + 20] ^= 0x5a;
    const juce::String noEntries ("not a journal at all\n");

    // The damaged journals are of the kind written before changes were numbered: numbered at the
    // claim, after the numbered change.
    const Case cases[] = {
        { "bytes that are no entries", juce::MemoryBlock (noEntries.toRawUTF8(), noEntries.getNumBytesAsUTF8()), { "kept", "merged" } },
        { "an entry damaged between whole ones", middle, { "kept", "merged", "a", "c" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScopedTempHome home;
        const KWPresetsFile file;
        ASSERT_TRUE (file.update (replacingAll ({ { session ("kept", 1) }, {}, {}, {} })));
        ASSERT_TRUE (file.getFile().getSiblingFile ("presets.xml.9-9-bad.journal").replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        KWPresetsJournal good (file.getFile());
        ASSERT_TRUE (good.append ({ KWPresetsChanges::entry (Operation::add, session ("merged", 2)) }));

        // Said by the merge that found it, naming the copy; the next one has nothing left to say.
        const auto found = file.update ({});
        EXPECT_EQ (unreadableJournals (found), 1);
        const auto next = file.update ({});
        EXPECT_EQ (unreadableJournals (next), 0);
        EXPECT_EQ (keptAside (next), juce::String());

        EXPECT_EQ (sessionNames (file.read()).joinIntoString (","), c.merged.joinIntoString (","));
        EXPECT_TRUE (KWPresetsJournals::findJournals (file.getFile()).isEmpty());

        const auto kept = file.getFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "presets.xml.9-9-bad.*.bak");
        ASSERT_EQ (kept.size(), 1);
        EXPECT_EQ (keptAside (found), kept[0].getFileName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (kept[0].loadFileAsData (bytes));
        EXPECT_EQ (bytes, c.bytes);
    }
}

TEST (PresetsJournal, AJournalThatCannotBeReadIsHeldAndItsChangesMergedOnceWhenItCanBe)
{
    ScopedTempHome home;
    const KWPresetsFile file;
    ASSERT_TRUE (file.update (replacingAll ({ { session ("kept", 1) }, {}, {}, {} })));

    KWPresetsJournal unreadable (file.getFile());
    ASSERT_TRUE (unreadable.append ({ KWPresetsChanges::entry (Operation::add, session ("late", 1)),
                                      KWPresetsChanges::entry (Operation::remove, session ("kept", 1)) }));
    const auto stem = unreadable.getFile().getFileNameWithoutExtension();
    KWPresetsJournal other (file.getFile());

    {
        const auto failing = ScopedReadFailure::ofNamesStartingWith (stem);

        for (const auto* name : { "merged", "merged later" })
        {
            ASSERT_TRUE (other.append ({ KWPresetsChanges::entry (Operation::add, session (name, 2)) }));
            const auto outcome = file.update ({});
            ASSERT_TRUE (outcome);
            EXPECT_EQ (unreadableJournals (outcome), 1);
        }

        const auto journals = KWPresetsJournals::findJournals (file.getFile());
        ASSERT_EQ (journals.size(), 1);
        EXPECT_TRUE (journals[0].getFileName().endsWith (".held")) << journals[0].getFileName();
        EXPECT_FALSE (unreadable.holdsEntries()) << "it waits to be readable, not for the lock";
        EXPECT_EQ (sessionNames (file.read()), juce::StringArray ("kept", "merged", "merged later"));
    }

    // Readable again: its changes come after the others, as a reader without the lock sees too.
    const juce::StringArray whole ("merged", "merged later", "late");
    EXPECT_EQ (sessionNames (file.readWithJournals()), whole);

    // A merge stopped after it replaced the file, then a whole one: each change applied once.
    KWPresetsFile::setMergeStepHookForTesting ([] (KWPresetsFile::MergeStep step)
                                               {
        if (step == KWPresetsFile::MergeStep::renamed)
            throw std::runtime_error ("stopped"); });
    EXPECT_THROW (file.update ({}), std::runtime_error);
    KWPresetsFile::setMergeStepHookForTesting (nullptr);
    EXPECT_EQ (sessionNames (file.read()), whole);

    const auto outcome = file.update ({});
    ASSERT_TRUE (outcome);
    EXPECT_EQ (unreadableJournals (outcome), 0);
    EXPECT_EQ (sessionNames (file.read()), whole);
    EXPECT_TRUE (KWPresetsJournals::findJournals (file.getFile()).isEmpty());
}

TEST (PresetsJournal, AJournalThatIsNoFileStaysHeld)
{
    ScopedTempHome home;
    const KWPresetsFile file;
    ASSERT_TRUE (file.update (replacingAll ({ { session ("kept", 1) }, {}, {}, {} })));
    ASSERT_TRUE (file.getFile().getSiblingFile ("presets.xml.9-9-bad.journal").createDirectory().wasOk());
    KWPresetsJournal good (file.getFile());

    for (int merge = 0; merge < 2; ++merge)
    {
        ASSERT_TRUE (good.append ({ KWPresetsChanges::entry (Operation::add, session ("merged", 2)) }));
        const auto outcome = file.update ({});
        ASSERT_TRUE (outcome);
        EXPECT_EQ (unreadableJournals (outcome), 1);
    }

    EXPECT_EQ (sessionNames (file.read()), juce::StringArray ("kept", "merged", "merged"));
    EXPECT_FALSE (good.holdsEntries());
    const auto journals = KWPresetsJournals::findJournals (file.getFile());
    ASSERT_EQ (journals.size(), 1);
    EXPECT_TRUE (journals[0].isDirectory());
    EXPECT_TRUE (journals[0].getFileName().startsWith ("presets.xml.9-9-bad.")) << journals[0].getFileName();
}

// A link at a journal's name of any form (open, claimed, held), to a journal of changes outside
// the folder: it is neither read, merged, written, renamed nor removed, the file it names keeps
// its bytes and its inode, and the other journals are merged.
TEST (PresetsJournal, ALinkAtAJournalsNameOfAnyFormIsLeftAloneAndWhatItNamesUntouched)
{
    for (const auto* name : { "presets.xml.9-9-planted.journal", "presets.xml.9-9-planted.9-1.claimed", "presets.xml.9-9-planted.above0.held" })
    {
        SCOPED_TRACE (name);
        ScopedTempHome home;
        const KWPresetsFile file;
        ASSERT_TRUE (file.update (replacingAll ({ { session ("kept", 1) }, {}, {}, {} })));

        // Outside, a journal of a change waiting for a number: a merger would number it and
        // store it so, were the link followed.
        const auto outside = home.folder().getChildFile ("elsewhere.journal");
        const auto waiting = bytesOf ({ KWPresetsChanges::entry (Operation::add, session ("outside", 3)) });
        ASSERT_TRUE (outside.replaceWithData (waiting.getData(), waiting.getSize()));
        struct stat before
        {
        };
        ASSERT_EQ (::stat (outside.getFullPathName().toRawUTF8(), &before), 0);
        const auto planted = file.getFile().getSiblingFile (name);
        ASSERT_TRUE (outside.createSymbolicLink (planted, false));

        KWPresetsJournal good (file.getFile());
        ASSERT_TRUE (good.append ({ KWPresetsChanges::entry (Operation::add, session ("merged", 2)) }));

        for (int merge = 0; merge < 2; ++merge)
        {
            const auto outcome = file.update ({});
            ASSERT_TRUE (outcome) << outcome.error;
            EXPECT_EQ (plantedJournal (outcome), name);
        }

        EXPECT_EQ (sessionNames (file.read()), juce::StringArray ("kept", "merged"));
        EXPECT_EQ (sessionNames (file.readWithJournals()), juce::StringArray ("kept", "merged"));
        EXPECT_TRUE (planted.isSymbolicLink()) << "neither removed nor renamed";

        struct stat after
        {
        };
        ASSERT_EQ (::stat (outside.getFullPathName().toRawUTF8(), &after), 0);
        EXPECT_EQ (after.st_ino, before.st_ino);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (outside.loadFileAsData (bytes));
        EXPECT_EQ (bytes, waiting);
        EXPECT_TRUE (file.getFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.bak").isEmpty()) << "nothing of it copied";
    }
}

// A held journal whose name records a number out of range (the largest int64, or none): no
// number in use is taken from it, its bytes are kept aside as damage, and its changes above the
// number the file records are merged once, numbered far from the top.
TEST (PresetsJournal, AHeldJournalWhoseNameRecordsNoNumberInRangeIsDamageAndItsLateChangesMerged)
{
    for (const auto* mark : { "9223372036854775807", "4611686018427387905", "", "-4" })
    {
        SCOPED_TRACE (mark);
        ScopedTempHome home;
        const KWPresetsFile file;
        KWPresetsJournal first (file.getFile());
        ASSERT_TRUE (first.append ({ KWPresetsChanges::entry (Operation::add, session ("kept", 1)) }));
        ASSERT_TRUE (file.update ({}));
        const auto record = KWPresetsCounter::recordOf (file.getFile());
        ASSERT_GT (record, 0);

        // One change numbered at or below the record (it may have been merged), one above it,
        // one waiting for a number.
        auto merged = KWPresetsChanges::entry (Operation::add, session ("at the record", 2));
        merged.number = record;
        auto above = KWPresetsChanges::entry (Operation::add, session ("above", 3));
        above.number = record + 5;
        const auto waiting = KWPresetsChanges::entry (Operation::add, session ("waiting", 4));
        const auto bytes = bytesOf ({ merged, above, waiting });
        const auto held = file.getFile().getSiblingFile ("presets.xml.9-9-held.above" + juce::String (mark) + ".held");
        ASSERT_TRUE (held.replaceWithData (bytes.getData(), bytes.getSize()));

        EXPECT_LT (KWPresetsJournals::highestNumberInUse (file.getFile()), record + 10);
        EXPECT_EQ (sessionNames (file.readWithJournals()), juce::StringArray ("kept", "above", "waiting"));

        const auto outcome = file.update ({});
        ASSERT_TRUE (outcome) << outcome.error;
        EXPECT_EQ (unreadableJournals (outcome), 1);
        EXPECT_TRUE (file.update ({}));
        EXPECT_EQ (sessionNames (file.read()), juce::StringArray ("kept", "above", "waiting"));
        EXPECT_TRUE (KWPresetsJournals::findJournals (file.getFile()).isEmpty());
        EXPECT_LT (KWPresetsCounter::recordOf (file.getFile()), record + 10);

        const auto kept = file.getFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "presets.xml.9-9-held.*.bak");
        ASSERT_EQ (kept.size(), 1);
        juce::MemoryBlock keptBytes;
        ASSERT_TRUE (kept[0].loadFileAsData (keptBytes));
        EXPECT_EQ (keptBytes, bytes);
    }
}

// The counter file is not the only record of the numbers given: however it was lost, a new change
// is numbered above every change that waits in a journal, and no waiting change is dropped.
TEST (PresetsJournal, ACounterResetWhileChangesWaitLosesNoneAndKeepsTheirOrder)
{
    struct Case
    {
        const char* name;
        std::function<bool (const juce::File&)> reset;
    };
    const Case cases[] = {
        { "deleted", [] (const juce::File& counter)
          { return counter.deleteFile(); } },
        { "emptied", [] (const juce::File& counter)
          { return counter.replaceWithText (""); } },
        { "garbage", [] (const juce::File& counter)
          { return counter.replaceWithText ("x7!\n"); } },
        { "put back", [] (const juce::File& counter)
          { return counter.replaceWithText ("1\n"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedTempHome home;
        const KWPresetsFile file;
        ASSERT_TRUE (file.update ({}));
        KWPresetsJournal first (file.getFile()), second (file.getFile());

        // Two instances' changes wait unmerged, as while another instance held the lock.
        ASSERT_TRUE (first.append ({ KWPresetsChanges::entry (Operation::add, session ("a1", 1)) }));
        ASSERT_TRUE (second.append ({ KWPresetsChanges::entry (Operation::add, session ("b1", 2)) }));
        ASSERT_TRUE (first.append ({ KWPresetsChanges::entry (Operation::add, session ("a2", 3)) }));

        ASSERT_TRUE (c.reset (KWPresetsCounter::fileFor (file.getFile())));
        ASSERT_TRUE (second.append ({ KWPresetsChanges::entry (Operation::remove, session ("a1", 1)) }));
        ASSERT_TRUE (first.append ({ KWPresetsChanges::entry (Operation::add, session ("a3", 4)) }));

        ASSERT_TRUE (file.update ({}));
        EXPECT_EQ (sessionNames (file.read()), juce::StringArray ("b1", "a2", "a3"));
        EXPECT_FALSE (first.holdsEntries() || second.holdsEntries());
    }
}

// A fifo or a device at a journal's name would block the reader for good: it is never opened to
// be waited on, read, renamed or removed, and the other journals are merged.
TEST (PresetsJournal, AFifoOrADeviceAtAJournalsNameIsLeftAloneAndTheOthersMerged)
{
    struct Case
    {
        const char* name;
        std::function<bool (const juce::File&)> plant;
    };
    const Case cases[] = {
        { "fifo", [] (const juce::File& f)
          { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0644) == 0; } },
        { "link to /dev/zero", [] (const juce::File& f)
          { return juce::File ("/dev/zero").createSymbolicLink (f, true); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedTempHome home;
        const KWPresetsFile file;
        ASSERT_TRUE (file.update ({}));
        const auto planted = file.getFile().getSiblingFile ("presets.xml.9-9-planted.journal");
        ASSERT_TRUE (c.plant (planted));
        KWPresetsJournal good (file.getFile());
        ASSERT_TRUE (good.append ({ KWPresetsChanges::entry (Operation::add, session ("merged", 1)) }));

        auto merge = std::async (std::launch::async, [&]
                                 { return file.update ({}); });

        if (merge.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        {
            // Let the blocked reader go before failing, so that the test can end.
            const auto fd = ::open (planted.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            ::close (fd);
            FAIL() << "the merge waited on the planted file";
        }

        const auto outcome = merge.get();
        EXPECT_TRUE (outcome) << outcome.error;
        EXPECT_EQ (unreadableJournals (outcome), 1);
        EXPECT_EQ (plantedJournal (outcome), "presets.xml.9-9-planted.journal");
        EXPECT_EQ (sessionNames (file.read()), juce::StringArray ("merged"));
        EXPECT_FALSE (good.holdsEntries());

        struct stat info;
        ASSERT_EQ (::lstat (planted.getFullPathName().toRawUTF8(), &info), 0) << "neither removed nor renamed";
        EXPECT_FALSE (S_ISREG (info.st_mode));
    }
}

/** Remounts the small disk read-only or writable again; the error, empty when it worked. */
juce::String remount (const juce::File& folder, bool readOnly)
{
    const auto flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);

    if (::mount ("tonewisp-small-disk", folder.getFullPathName().toRawUTF8(), "tmpfs", (unsigned long) flags, nullptr) != 0)
        return "cannot remount \"" + folder.getFullPathName() + "\": " + juce::String (std::strerror (errno));

    return {};
}

// A folder that cannot take the journal says so as the system does, never as a name taken by
// another file, and an append that cannot write leaves no empty journal behind (every retry on
// a full disk would leave one more).
TEST (PresetsJournal, AnAppendThatCannotWriteSaysWhyAndLeavesNoFileBehind)
{
    struct Case
    {
        const char* what;
        bool readOnly;
        const char* cause;
    };

    const Case cases[] = { { "a read-only file system", true, "Read-only file system" }, { "a full disk", false, "No space left on device" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScopedTempHome home;
        ScopedSmallDisk disk (home.folder(), 1 << 20);
        ASSERT_TRUE (disk.isMounted()) << disk.getError();

        // The counter and the folder exist, and the first journal is merged: the next append
        // starts a journal of its own.
        const KWPresetsFile file;
        KWPresetsJournal journal (file.getFile());
        ASSERT_TRUE (journal.append ({ KWPresetsChanges::entry (Operation::add, session ("first", 1)) }));
        ASSERT_TRUE (file.update ({}));
        ASSERT_FALSE (journal.getFile().exists());

        if (c.readOnly)
        {
            ASSERT_EQ (remount (home.folder(), true), juce::String());
        }
        else
        {
            ASSERT_TRUE (disk.fill());
        }

        const auto appended = journal.append ({ KWPresetsChanges::entry (Operation::add, session ("second", 2)) });
        EXPECT_FALSE (appended);
        EXPECT_TRUE (appended.error.contains (c.cause)) << appended.error;
        EXPECT_FALSE (appended.error.contains ("taken")) << appended.error;
        EXPECT_TRUE (KWPresetsJournals::findJournals (file.getFile()).isEmpty()) << "no empty journal left";

        if (c.readOnly)
        {
            EXPECT_EQ (remount (home.folder(), false), juce::String());
        }
        else
        {
            disk.freeSpace();
        }

        EXPECT_TRUE (journal.append ({ KWPresetsChanges::entry (Operation::add, session ("second", 2)) }));
        EXPECT_TRUE (file.update ({}));
        EXPECT_EQ (sessionNames (file.read()), juce::StringArray ({ "first", "second" }));
    }
}

// An empty journal (an append that began and never wrote) holds nothing to merge: a merge that
// cannot write (a full disk) does not leave it behind under a claimed name.
TEST (PresetsJournal, AnEmptyJournalNeverOutlivesAMergeThatCannotWrite)
{
    ScopedTempHome home;
    ScopedSmallDisk disk (home.folder(), 1 << 20);
    ASSERT_TRUE (disk.isMounted()) << disk.getError();
    const KWPresetsFile file;
    ASSERT_TRUE (file.update (replacingAll ({ { session ("kept", 1) }, {}, {}, {} })));
    ASSERT_TRUE (file.getFile().getSiblingFile ("presets.xml.7-7-empty.journal").create());
    ASSERT_TRUE (disk.fill());

    EXPECT_FALSE (file.update (KWPresetsChanges::addSession (session ("while full", 2))));
    EXPECT_EQ (filesBesidePresets (file.getFile()).joinIntoString (","), juce::String());

    disk.freeSpace();
    EXPECT_TRUE (file.update ({}));
    EXPECT_EQ (sessionNames (file.read()), juce::StringArray ("kept"));
}

} // namespace KWPresetsJournalTests
