// Instances in processes of their own on one HOME, while the presets file or a journal beside it
// is hostile or damaged, or the folder cannot be written: each drill drives whole instances
// through their presets manager and looks only at what they answer and at the files on disk.
// Each prints one line of what it showed: the time to start, presets lost, the status line.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <set>
#include <thread>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "helpers/PresetsDrills.h"
#include "helpers/PresetsInstance.h"
#include "helpers/PresetsOnDisk.h"
#include "helpers/ScopedSmallDisk.h"
#include "helpers/ScopedTempHome.h"
#include "processor/presets/KWPresetsFile.h"

namespace KWPresetsDamagedFilesTests
{
using PresetsDrills::presetsFile;
using PresetsDrills::waitFor;

/** An instance that does not answer within this has hung. */
constexpr int hangMs = 15000;
/** Longest an instance may take to start, whatever the files beside it hold. */
constexpr double startBoundMs = 1000.0;

void print (const char* drill, const juce::String& shown)
{
    std::printf ("[ drill    ] %s: %s\n", drill, shown.toRawUTF8());
    std::fflush (stdout);
}

/** The names of the kept copies (".bak") beside the presets file. */
juce::StringArray keptCopies()
{
    juce::StringArray names;

    for (const auto& each : presetsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.bak"))
        names.add (each.getFileName());

    names.sort (false);
    return names;
}

bool lineNamesOneOf (const juce::String& line, const juce::StringArray& names)
{
    for (const auto& name : names)
        if (line.contains ("\"" + name + "\""))
            return true;

    return false;
}

/** A kept copy holding exactly the bytes given. */
bool keptWhole (const juce::MemoryBlock& bytes)
{
    for (const auto& name : keptCopies())
    {
        juce::MemoryBlock kept;

        if (presetsFile().getSiblingFile (name).loadFileAsData (kept) && kept == bytes)
            return true;
    }

    return false;
}

juce::String nested (int depth)
{
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}

/** A document type whose last entity names the one before it ten times, the first being text. */
juce::String entities()
{
    juce::String dtd ("<!ENTITY e0 \"" + juce::String::repeatedString ("lol", 10) + "\">");

    for (int i = 1; i < 10; ++i)
        dtd << " <!ENTITY e" << i << " \"" << juce::String::repeatedString ("&e" + juce::String (i - 1) + ";", 10) << "\">";

    return dtd;
}

/** One session preset as the writer lays it out, its body given as text. */
juce::String presetLine (const juce::String& name, const juce::String& body)
{
    return "    <Preset name=\"" + name + "\">\r\n      <SessionPreset>" + body + "</SessionPreset>\r\n    </Preset>\r\n";
}

juce::String presetsText (const juce::String& doctype, const juce::String& presets)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + doctype + "\r\n<Presets>\r\n  <SessionPresets>\r\n" + presets
           + "  </SessionPresets>\r\n  <SequencerPresets/>\r\n  <PadPresets/>\r\n  <RhythmicPresets/>\r\n</Presets>\r\n";
}

/** A journal entry framed as journals frame them: its size, a checksum, the text, a newline. */
juce::MemoryBlock frame (const juce::String& change)
{
    const auto* text = change.toRawUTF8();
    const auto size = change.getNumBytesAsUTF8();
    std::uint64_t hash = 14695981039346656037ull;

    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ (std::uint8_t) text[i]) * 1099511628211ull;

    const auto header = "TWJ1 " + juce::String ((juce::int64) size) + " " + juce::String::toHexString ((juce::int64) hash) + "\n";
    juce::MemoryBlock bytes (header.toRawUTF8(), header.getNumBytesAsUTF8());
    bytes.append (text, size);
    bytes.append ("\n", 1);
    return bytes;
}

juce::String changeText (const juce::String& doctype, const juce::String& name, const juce::String& body)
{
    return doctype + "<Change operation=\"add\" section=\"SessionPresets\" time=\"1\"><Preset name=\"" + name + "\"><SessionPreset>" + body
           + "</SessionPreset></Preset></Change>";
}

//==================================================================================================
struct Hostile
{
    const char* name;
    /** The presets file's text, or the journal entry's (planted beside a file holding "kept"). */
    bool inJournal;
    /** A DTD before the root, or nothing. */
    juce::String (*doctype)();
    /** The preset's name, as the text holds it, and as a reader lists it. */
    const char* nameInText;
    const char* listedAs;
    int depth;
    /** Refused (kept aside, named in the line), or read as any other file. */
    bool refused;
};

void PrintTo (const Hostile& param, std::ostream* out)
{
    *out << param.name;
}

juce::String noDoctype()
{
    return {};
}

juce::String entityDoctype()
{
    return "<!DOCTYPE Presets [" + entities() + "]>";
}

class PresetsHostileText : public ::testing::TestWithParam<Hostile>
{
};

// A presets file or a journal entry nested 50,000 deep, or whose DTD names entities that name
// others ten times: the instance starts within a second and saves, the file is kept aside whole
// and the line names the kept copy; a second start is as fast and lists the save. The controls
// (a plain entity, a character reference and 100 levels) load as any other file.
TEST_P (PresetsHostileText, TheInstanceStartsSavesAndTheLineNamesTheKeptCopy)
{
    const auto& hostile = GetParam();
    ScopedTempHome home;
    ASSERT_TRUE (presetsFile().getParentDirectory().createDirectory());
    std::multiset<juce::String> expected { "a 1" };
    juce::MemoryBlock planted;

    if (hostile.inJournal)
    {
        ASSERT_TRUE (presetsFile().replaceWithText (presetsText ({}, presetLine ("kept", {})), false, false, nullptr));
        planted = frame (changeText (hostile.doctype(), hostile.nameInText, nested (hostile.depth)));
        ASSERT_TRUE (presetsFile().getSiblingFile ("presets.xml.planted-1.journal").replaceWithData (planted.getData(), planted.getSize()));
        expected.insert ("kept");
    }
    else
    {
        const auto text = presetsText (hostile.doctype(), presetLine (hostile.nameInText, nested (hostile.depth)));
        planted = juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
        ASSERT_TRUE (presetsFile().replaceWithData (planted.getData(), planted.getSize()));
    }

    if (! hostile.refused)
        expected.insert (juce::CharPointer_UTF8 (hostile.listedAs));

    juce::String line;
    double firstMs = -1.0, earlyMs = -1.0, secondMs = -1.0, saveMs = -1.0;
    bool hung = false, listedOwn = false, secondLists = true;

    {
        PresetsInstance a (TONEWISP_PRESETS_WRITER, "a", home.folder(), hangMs);
        firstMs = a.startMs();

        // Another instance starting before anything was saved finds the files as they were.
        {
            PresetsInstance early (TONEWISP_PRESETS_WRITER, "early", home.folder(), hangMs);
            earlyMs = early.startMs();
            hung = early.hasHung();
        }

        saveMs = a.change ("session a 1", hangMs);
        listedOwn = a.lists ("a 1", hangMs);

        if (hostile.refused)
            waitFor ([&]
                     { return lineNamesOneOf (line = a.status (hangMs), keptCopies()) || ! a.isRunning(); },
                     5000);
        else
            waitFor ([&]
                     { return a.written (hangMs) || ! a.isRunning(); },
                     5000);

        line = a.status (hangMs);
        hung = hung || a.hasHung();
        a.end (hangMs);
    }

    {
        PresetsInstance b (TONEWISP_PRESETS_WRITER, "b", home.folder(), hangMs);
        secondMs = b.startMs();

        for (const auto& name : expected)
            secondLists = secondLists && b.lists (name, hangMs);

        hung = hung || b.hasHung();
    }

    const auto inFile = PresetsOnDisk::read (presetsFile()).sessions;
    const auto copies = keptCopies();
    print ((juce::String (hostile.inJournal ? "journal entry " : "presets file ") + hostile.name).toRawUTF8(),
           "start " + juce::String (firstMs, 1) + " ms, another at once " + juce::String (earlyMs, 1) + " ms, save " + juce::String (saveMs, 1) + " ms, second start " + juce::String (secondMs, 1) + " ms, line \"" + line
               + "\", kept " + copies.joinIntoString (" ") + (keptWhole (planted) ? " (whole)" : "") + ", in the file " + juce::String ((int) inFile.size()) + " of "
               + juce::String ((int) expected.size()));

    EXPECT_FALSE (hung);
    EXPECT_GE (firstMs, 0.0);
    EXPECT_LT (firstMs, startBoundMs);
    EXPECT_GE (earlyMs, 0.0);
    EXPECT_LT (earlyMs, startBoundMs);
    EXPECT_GE (secondMs, 0.0);
    EXPECT_LT (secondMs, startBoundMs);
    EXPECT_GE (saveMs, 0.0);
    EXPECT_TRUE (listedOwn);
    EXPECT_TRUE (secondLists) << "a later instance lists every preset";
    EXPECT_EQ (inFile, expected);

    if (hostile.refused)
    {
        EXPECT_TRUE (lineNamesOneOf (line, copies)) << line << " / " << copies.joinIntoString (" ");
        EXPECT_TRUE (keptWhole (planted)) << "kept aside byte for byte";
    }
    else
    {
        EXPECT_EQ (line, juce::String());
        EXPECT_TRUE (copies.isEmpty()) << copies.joinIntoString (" ");
    }
}

INSTANTIATE_TEST_SUITE_P (Texts,
                          PresetsHostileText,
                          ::testing::Values (Hostile { "nested 50,000 deep", false, noDoctype, "deep", "deep", 50000, true },
                                             Hostile { "with entities of entities", false, entityDoctype, "&e1;", "", 1, true },
                                             Hostile { "control: entities and 100 levels", false, noDoctype, "Caf&#233; &amp; bar", "Caf\xc3\xa9 & bar", 100, false },
                                             Hostile { "nested 50,000 deep", true, noDoctype, "deep", "deep", 50000, true },
                                             Hostile { "with entities of entities", true, entityDoctype, "&e1;", "", 1, true },
                                             Hostile { "control: entities and 100 levels", true, noDoctype, "Caf&#233; &amp; bar", "Caf\xc3\xa9 & bar", 100, false }),
                          [] (const ::testing::TestParamInfo<Hostile>& hostile)
                          {
                              const juce::String name (hostile.param.name);
                              const auto kind = name.startsWith ("control") ? "Control" : (name.startsWith ("nested") ? "Deep" : "Entities");
                              return (juce::String (hostile.param.inJournal ? "Journal" : "PresetsFile") + kind).toStdString();
                          });

//==================================================================================================
// An instance saves p1..p10; another process cuts the presets file to half its length; the
// instance saves p11. Every preset the instance saved is then in the file and in a later
// instance's list, the cut file is kept aside whole and the line names the kept copy.
TEST (PresetsFileCutShort, EveryPresetTheInstanceSavedIsKeptAndTheLineNamesTheCopy)
{
    ScopedTempHome home;
    std::multiset<juce::String> expected;
    juce::String line;
    juce::MemoryBlock half;
    bool hung = false, listsAll = true;

    {
        PresetsInstance a (TONEWISP_PRESETS_WRITER, "a", home.folder(), hangMs);
        ASSERT_TRUE (a.isRunning());

        for (int i = 1; i <= 10; ++i)
        {
            EXPECT_GE (a.change ("session p" + juce::String (i), hangMs), 0.0);
            expected.insert ("p" + juce::String (i));
        }

        ASSERT_TRUE (waitFor ([&]
                              { return a.written (hangMs) || ! a.isRunning(); },
                              10000));

        juce::MemoryBlock whole;
        ASSERT_TRUE (presetsFile().loadFileAsData (whole));
        half = juce::MemoryBlock (whole.getData(), whole.getSize() / 2);
        ASSERT_EQ (::truncate (presetsFile().getFullPathName().toRawUTF8(), (off_t) half.getSize()), 0);

        EXPECT_GE (a.change ("session p11", hangMs), 0.0);
        expected.insert ("p11");
        waitFor ([&]
                 { return lineNamesOneOf (line = a.status (hangMs), keptCopies()) || ! a.isRunning(); },
                 5000);

        for (const auto& name : expected)
            listsAll = listsAll && a.lists (name, hangMs);

        hung = a.hasHung();
    }

    const auto inFile = PresetsOnDisk::read (presetsFile()).sessions;
    bool laterListsAll = true;

    {
        PresetsInstance later (TONEWISP_PRESETS_WRITER, "later", home.folder(), hangMs);

        for (const auto& name : expected)
            laterListsAll = laterListsAll && later.lists (name, hangMs);

        hung = hung || later.hasHung();
    }

    int lost = 0;
    for (const auto& name : expected)
        lost += inFile.count (name) == 0 ? 1 : 0;

    print ("presets file cut to half between two saves",
           "in the file " + juce::String ((int) inFile.size()) + " of 11 (lost " + juce::String (lost) + "), its list " + (listsAll ? "all" : "not all") + ", a later list "
               + (laterListsAll ? "all" : "not all") + ", line \"" + line + "\", kept " + keptCopies().joinIntoString (" ") + (keptWhole (half) ? " (the cut half)" : ""));

    EXPECT_FALSE (hung);
    EXPECT_EQ (inFile, expected);
    EXPECT_TRUE (listsAll);
    EXPECT_TRUE (laterListsAll);
    EXPECT_TRUE (lineNamesOneOf (line, keptCopies())) << line;
    EXPECT_TRUE (keptWhole (half));
}

//==================================================================================================
/** Remounts the small disk read-only, or writable again; the error, empty when it worked. */
juce::String remount (const juce::File& folder, bool readOnly)
{
    const auto flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);

    if (::mount ("tonewisp-small-disk", folder.getFullPathName().toRawUTF8(), "tmpfs", (unsigned long) flags, nullptr) != 0)
        return "cannot remount \"" + folder.getFullPathName() + "\"" + (readOnly ? " read-only: " : " writable: ") + juce::String (std::strerror (errno));

    return {};
}

// The presets folder on a file system mounted read-only (as root, the permission bits would be
// ignored), then writable again: while it lasts the line says why, and once the folder can be
// written the save arrives by itself and the line clears.
TEST (PresetsFolderReadOnly, TheLineSaysSoAndClearsWhenTheSaveArrives)
{
    ScopedTempHome home;
    ScopedSmallDisk disk (home.folder(), 4 << 20);
    ASSERT_TRUE (disk.isMounted()) << disk.getError();
    ASSERT_TRUE (presetsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (presetsFile().replaceWithText (presetsText ({}, presetLine ("kept", {})), false, false, nullptr));

    PresetsInstance a (TONEWISP_PRESETS_WRITER, "a", home.folder(), hangMs);
    ASSERT_TRUE (a.isRunning());
    const auto readOnly = remount (home.folder(), true);
    ASSERT_EQ (readOnly, juce::String());

    const auto saveMs = a.change ("session a 1", hangMs);
    juce::String line;
    waitFor ([&]
             { return (line = a.status (hangMs)).isNotEmpty() || ! a.isRunning(); },
             10000);

    EXPECT_EQ (remount (home.folder(), false), juce::String());
    const auto arrived = waitFor ([]
                                  { return PresetsOnDisk::read (presetsFile()).sessions.count ("a 1") == 1; },
                                  15000);
    const auto cleared = waitFor ([&]
                                  { return a.status (hangMs).isEmpty(); },
                                  10000);
    a.end (hangMs);
    print ("read-only presets folder, then writable",
           "save " + juce::String (saveMs, 1) + " ms, line \"" + line + "\", arrived " + (arrived ? "yes" : "no") + ", cleared " + (cleared ? "yes" : "no"));

    const auto saysWhy = [] (const juce::String& text)
    { return text.containsIgnoreCase ("read-only") || text.containsIgnoreCase ("permission denied"); };
    EXPECT_GE (saveMs, 0.0);
    EXPECT_TRUE (saysWhy (line)) << line;
    EXPECT_FALSE (line.contains ("taken")) << line;
    EXPECT_TRUE (arrived);
    EXPECT_TRUE (cleared);
}

//==================================================================================================
/** The empty files beside the presets file that a journal's name ends (claimed ones included). */
int emptyJournals()
{
    int count = 0;

    for (const auto& each : presetsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "presets.xml.*"))
        if (each.getSize() == 0 && (each.getFileName().endsWith (".claimed") || each.getFileName().endsWith (".journal")))
            ++count;

    return count;
}

// While the disk is full a save is retried every second: no retry leaves an empty file behind.
TEST (PresetsDiskFullRetries, LeaveNoEmptyFilesBehind)
{
    ScopedTempHome home;
    ScopedSmallDisk disk (home.folder(), 4 << 20);
    ASSERT_TRUE (disk.isMounted()) << disk.getError();
    ASSERT_TRUE (presetsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (presetsFile().replaceWithText (presetsText ({}, presetLine ("kept", {})), false, false, nullptr));

    // A save before the disk fills: the counter and the files of a merge are there already.
    PresetsInstance a (TONEWISP_PRESETS_WRITER, "a", home.folder(), hangMs);
    ASSERT_TRUE (a.isRunning());
    EXPECT_GE (a.change ("session a 0", hangMs), 0.0);
    ASSERT_TRUE (waitFor ([&]
                          { return a.written (hangMs) || ! a.isRunning(); },
                          10000));
    ASSERT_TRUE (disk.fill());
    EXPECT_GE (a.change ("session a 1", hangMs), 0.0);

    // Several retries meet the full disk; the empty files are counted at each look.
    int most = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (4500);
    while (std::chrono::steady_clock::now() < until)
    {
        most = juce::jmax (most, emptyJournals());
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    const auto line = a.status (hangMs);
    disk.freeSpace();
    const auto arrived = waitFor ([]
                                  { return PresetsOnDisk::read (presetsFile()).sessions.count ("a 1") == 1; },
                                  15000);
    const auto cleared = waitFor ([&]
                                  { return a.status (hangMs).isEmpty(); },
                                  10000);
    const auto leftAfter = emptyJournals();
    a.end (hangMs);
    print ("full disk, retries", "most empty journal files at once " + juce::String (most) + ", line \"" + line + "\", arrived " + (arrived ? "yes" : "no") + ", cleared " + (cleared ? "yes" : "no") + ", empty files left " + juce::String (leftAfter));

    EXPECT_EQ (most, 0);
    EXPECT_TRUE (line.contains ("space")) << line;
    EXPECT_TRUE (arrived);
    EXPECT_TRUE (cleared);
    EXPECT_EQ (leftAfter, 0);
}

} // namespace KWPresetsDamagedFilesTests
