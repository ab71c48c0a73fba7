/*
 * Checks how a finished write or a read at load is boiled down to a single status, and how a
 * status becomes the line the user sees. The write table pairs a rewrite's outcome with the result
 * of the journal append and a flag for changes still unwritten; the read table starts from a read
 * note. Both go through overloads of statusOf and are compared with an expected code, file name
 * and reason. The last two tests skip that step and hand a status straight to lineFor. The tests
 * share only constant fixtures, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "processor/presets/KWPresetsFile.h"
#include "processor/presets/KWPresetsStatus.h"
#include "processor/presets/KWPresetsStatusLine.h"

namespace KWPresetsStatusTests
{
using Code = KWPresetsStatus::Code;

// The expected names follow from this path: statuses carry the bare "presets.xml" or
// "presets.xml.counter", not the folder, whose name holds a space.
const juce::File presets ("/tmp/presets folder/presets.xml");

// The values are positional, so a change in the order of Appended's members changes what every row
// using this means.
KWPresetsJournal::Appended appended() { return { true, true, false, {}, {}, {}, {} }; }

// One row of the write table: the first three fields after the label are the arguments of
// statusOf, in the same order.
struct Write
{
    const char* what;
    KWPresetsFile::Outcome outcome;
    KWPresetsJournal::Appended append;
    // True while the changes just appended are not yet in the presets file. It matters even when
    // the rewrite itself succeeded: a clean outcome and append with this set must give
    // counterBusy, not written.
    bool unwritten;
    KWPresetsStatus expected;
};

// Takes a plain function pointer, so the lambdas in the table must not capture anything. What a
// lambda leaves alone keeps Outcome's default, which is why rows that set only notes still count
// as a write without an error.
KWPresetsFile::Outcome outcome (void (*set) (KWPresetsFile::Outcome&))
{
    KWPresetsFile::Outcome o;
    set (o);
    return o;
}

// One status for every way a write ends; what cannot be used is named before what is busy, and
// each carries its file's name and the system's reason.
TEST (PresetsStatus, OneStatusForEachWayAWriteEnds)
{
    auto counterUnusable = appended();
    // The full message and the bare reason differ on purpose: the row expects "Permission denied"
    // alone, with the file name "presets.xml.counter" taken from the presets file and not from the
    // "/p" quoted here.
    counterUnusable.counterError = "cannot open the presets counter \"/p\": Permission denied";
    counterUnusable.counterReason = "Permission denied";
    auto counterBusy = appended();
    // Used with two outcomes to show that a busy append does not hide the rewrite's own status:
    // lockBusy stays lockBusy, and counterBusy stays counterBusy.
    counterBusy.counterBusy = true;
    KWPresetsJournal::Appended notAppended { false, false, false, {}, "Cannot write \"j\": No space left on device", "No space left on device", {} };

    // The rows fix an order of precedence, so adding a code means deciding its place here. An
    // unusable lock beats an unusable counter, which beats a failed write or a busy lock. Among
    // notes, a kept copy beats an irregular or unreadable journal, and an irregular file beats an
    // unreadable one even when noted second. Two unreadable journals, a and b, give one status
    // without a name. A file not kept aside during a write is reported as notWritten, with its
    // reason but no name.
    const Write cases[] = {
        { "written", outcome ([] (auto& o)
                              { o.status = {}; }),
          appended(),
          false,
          { Code::written, {}, {} } },
        { "a journal's copy kept", outcome ([] (auto& o)
                                            { o.notes = { { Code::journalsUnreadable, "presets.xml.1-2-ab.claimed", {} }, { Code::changesKeptAside, "presets.xml.1-2-ab.claimed.bak", {} } }; }),
          appended(),
          false,
          { Code::changesKeptAside, "presets.xml.1-2-ab.claimed.bak", {} } },
        { "the file's copy kept", outcome ([] (auto& o)
                                           { o.notes = { { Code::fileKeptAside, "presets.xml2.bak", {} }, { Code::notARegularFile, "presets.xml.x.journal", {} } }; }),
          appended(),
          false,
          { Code::fileKeptAside, "presets.xml2.bak", {} } },
        { "a fifo planted", outcome ([] (auto& o)
                                     { o.notes = { { Code::journalsUnreadable, "presets.xml.y.journal", {} }, { Code::notARegularFile, "presets.xml.x.journal", {} } }; }),
          appended(),
          false,
          { Code::notARegularFile, "presets.xml.x.journal", {} } },
        { "journals unreadable", outcome ([] (auto& o)
                                          { o.notes = { { Code::counterBusy, {}, {} }, { Code::journalsUnreadable, "presets.xml.a.journal", {} }, { Code::journalsUnreadable, "presets.xml.b.journal", {} } }; }),
          appended(),
          false,
          { Code::journalsUnreadable, {}, {} } },
        { "written without this one's changes", outcome ([] (auto& o)
                                                         { o.status = {}; }),
          appended(),
          true,
          { Code::counterBusy, {}, {} } },
        { "the journal not written", outcome ([] (auto& o)
                                              { o.status = {}; }),
          notAppended,
          true,
          { Code::notJournaled, {}, "No space left on device" } },
        { "the lock unusable", outcome ([] (auto& o)
                                        { o.status = { Code::lockUnusable, "presets.xml.lock", "Is a directory" }; o.notes = { { Code::counterUnusable, "presets.xml.counter", "x" } }; }),
          appended(),
          true,
          { Code::lockUnusable, "presets.xml.lock", "Is a directory" } },
        { "the counter unusable at the append", outcome ([] (auto& o)
                                                         { o.status = { Code::lockBusy, {}, {} }; }),
          counterUnusable,
          true,
          { Code::counterUnusable, "presets.xml.counter", "Permission denied" } },
        { "the counter unusable at the merge", outcome ([] (auto& o)
                                                        { o.status = { Code::counterUnusable, "presets.xml.counter", "Too many links" }; }),
          appended(),
          true,
          { Code::counterUnusable, "presets.xml.counter", "Too many links" } },
        { "written while the counter could not be used", outcome ([] (auto& o)
                                                                  { o.notes = { { Code::counterUnusable, "presets.xml.counter", "Too many links" } }; }),
          appended(),
          true,
          { Code::counterUnusable, "presets.xml.counter", "Too many links" } },
        { "the write failed with the counter unusable", outcome ([] (auto& o)
                                                                 { o.status = { Code::notWritten, "presets.xml", "x" }; o.notes = { { Code::counterUnusable, "presets.xml.counter", "Too many links" } }; }),
          appended(),
          true,
          { Code::counterUnusable, "presets.xml.counter", "Too many links" } },
        { "the file not kept aside", outcome ([] (auto& o)
                                              { o.status = { Code::notKeptAside, "presets.xml", "Read-only file system" }; }),
          appended(),
          true,
          { Code::notWritten, {}, "Read-only file system" } },
        { "the file unreadable", outcome ([] (auto& o)
                                          { o.status = { Code::fileUnreadable, "presets.xml", "Permission denied" }; }),
          appended(),
          true,
          { Code::fileUnreadable, "presets.xml", "Permission denied" } },
        { "the lock busy", outcome ([] (auto& o)
                                    { o.status = { Code::lockBusy, {}, {} }; }),
          counterBusy,
          true,
          { Code::lockBusy, {}, {} } },
        { "the lock lost", outcome ([] (auto& o)
                                    { o.status = { Code::lockBusy, {}, {} }; o.notes = { { Code::counterBusy, {}, {} } }; }),
          appended(),
          true,
          { Code::lockBusy, {}, {} } },
        { "the counter busy", outcome ([] (auto& o)
                                       { o.status = { Code::counterBusy, {}, {} }; }),
          counterBusy,
          true,
          { Code::counterBusy, {}, {} } },
        { "the write failed", outcome ([] (auto& o)
                                       { o.status = { Code::notWritten, "presets.xml", "Input/output error" }; }),
          appended(),
          true,
          { Code::notWritten, {}, "Input/output error" } },
    };

    for (const auto& c : cases)
    {
        // Labels any failure below with the row's name; the checks do not stop the loop, so one
        // run shows all the rows that fail.
        SCOPED_TRACE (c.what);
        const auto status = KWPresetsFile (presets).statusOf (c.outcome, c.append, c.unwritten);
        // Compared as int so that a mismatch prints two readable numbers.
        EXPECT_EQ ((int) status.code, (int) c.expected.code);
        EXPECT_EQ (status.fileName, c.expected.fileName);
        EXPECT_EQ (status.reason, c.expected.reason);
    }
}

// Covers the overload that takes a read note. Unlike after a write, a damaged file that could not
// be kept aside keeps its own code, notKeptAside, and the presets file's name.
TEST (PresetsStatus, OneStatusForEachWayAReadAtLoadEnds)
{
    struct Read
    {
        const char* what;
        // The rows fill it by position: the unreadable flag, its reason, then the result of
        // keeping the file aside as copy name, full message and bare reason.
        KWPresetsFile::ReadNote note;
        KWPresetsStatus expected;
    };

    // An empty note means nothing to report and gives written, although nothing was written. A
    // copy's name leads to fileKeptAside under that name; an empty name with a reason leads to
    // notKeptAside.
    const Read cases[] = {
        { "read", {}, { Code::written, {}, {} } },
        { "unreadable", { true, "Permission denied", {} }, { Code::fileUnreadable, "presets.xml", "Permission denied" } },
        { "unreadable, no reason", { true, {}, {} }, { Code::fileUnreadable, "presets.xml", {} } },
        { "kept", { false, {}, { "presets.xml.bak", {}, {} } }, { Code::fileKeptAside, "presets.xml.bak", {} } },
        { "not kept", { false, {}, { {}, "Cannot write \"/tmp/presets.xml.bak\": Read-only file system", "Read-only file system" } }, { Code::notKeptAside, "presets.xml", "Read-only file system" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto status = KWPresetsFile (presets).statusOf (c.note);
        // The comparison yields only true or false, so the name and reason are streamed to show
        // what came back.
        EXPECT_TRUE (status == c.expected) << status.fileName << " / " << status.reason;
    }
}

// The line of an unreadable file names it, with the reason only when there is one.
TEST (PresetsStatus, AnUnreadableFileIsSaidWithItsReasonWhenItHasOne)
{
    KWPresetsStatusLine line;
    EXPECT_EQ (line.lineFor ({ Code::fileUnreadable, "presets.xml", "Permission denied" }), "Presets file unreadable: \"presets.xml\": Permission denied; changes kept");
    // Without a reason the colon before it must go too, leaving no dangling separator ahead of ";
    // changes kept".
    EXPECT_EQ (line.lineFor ({ Code::fileUnreadable, "presets.xml", {} }), "Presets file unreadable: \"presets.xml\"; changes kept");
}

// A journal's name comes from the folder: one that holds the line's own marks is shown as it is.
TEST (PresetsStatus, ANameHoldingTheLinesMarksIsShownAsItIs)
{
    KWPresetsStatusLine line;
    // A reason is passed though this line does not show it: if the "%r" inside the name were
    // filled in, the word "reason" would turn up there.
    EXPECT_EQ (line.lineFor ({ Code::notARegularFile, "presets.xml.%r%f.journal", "reason" }), "Presets change file \"presets.xml.%r%f.journal\" is not a regular file: left alone");
    // The same for a reason holding "%f": with the file name empty, filling it in would shorten
    // the text to "50 full".
    EXPECT_EQ (line.lineFor ({ Code::notWritten, {}, "50%f full" }), "Presets not written: 50%f full");
}
} // namespace KWPresetsStatusTests
