#include <gtest/gtest.h>

#include "helpers/ScopedTempHome.h"
#include "processor/presets/KWPresetsFile.h"
#include "processor/presets/KWPresetsStatusLine.h"

namespace KWPresetsStatusLineTests
{
using Retry = KWPresetsStatusLine::Retry;

KWPresetsJournal::Appended appended() { return { true, true, false, {}, {}, {}, {} }; }

/** A journal that could not be written, for the system's reason given. */
KWPresetsJournal::Appended notAppended (const juce::String& reason) { return { false, false, false, {}, "Cannot write \"j\": " + reason, reason, {} }; }

KWPresetsFile::Outcome written (const juce::String& keptAside = {}, KWPresetsStatus::Code kept = KWPresetsStatus::Code::fileKeptAside)
{
    KWPresetsFile::Outcome outcome;

    if (keptAside.isNotEmpty())
        outcome.notes.push_back ({ kept, keptAside, {} });

    return outcome;
}

/** A write that failed for the system's reason given. */
KWPresetsFile::Outcome failed (const juce::String& reason, bool lockFailed = false)
{
    KWPresetsFile::Outcome outcome;
    outcome.error = "Cannot do it: " + reason;
    outcome.status = lockFailed ? KWPresetsStatus { KWPresetsStatus::Code::lockUnusable, "presets.xml.lock", reason }
                                : KWPresetsStatus { KWPresetsStatus::Code::notWritten, "presets.xml", reason };
    return outcome;
}

const juce::File presetsAt ("/tmp/presets folder/presets.xml");

/** The status line's answer to a write, as the presets manager asks it. */
KWPresetsStatusLine::Said afterWrite (KWPresetsStatusLine& line, const KWPresetsFile::Outcome& outcome, const KWPresetsJournal::Appended& append, bool unwritten)
{
    return line.after (KWPresetsFile (presetsAt).statusOf (outcome, append, unwritten));
}

// Each line names the cause as the system gives it, in one short line; "its name keeps being
// taken" only comes from a journal whose name keeps being taken.
TEST (PresetsStatusLine, NamesTheCauseOfEachFailure)
{
    struct Case
    {
        const char* what;
        KWPresetsJournal::Appended append;
        KWPresetsFile::Outcome outcome;
        const char* line;
        Retry retry;
    };

    const Case cases[] = {
        { "read-only", notAppended ("Read-only file system"), failed ("x"), "Presets not saved: Read-only file system", Retry::slowly },
        { "permission", notAppended ("Permission denied"), failed ("x"), "Presets not saved: Permission denied", Retry::slowly },
        { "no space", notAppended ("No space left on device"), failed ("x"), "Presets not saved: No space left on device", Retry::slowly },
        { "taken", notAppended ("its name keeps being taken."), failed ("x"), "Presets not saved: its name keeps being taken.", Retry::slowly },
        { "lock", appended(), failed ("Is a directory", true), "Cannot lock \"presets.xml.lock\": Is a directory", Retry::slowly },
        { "write", appended(), failed ("No space left on device"), "Presets not written: No space left on device", Retry::slowly },
        { "written", appended(), written(), "", Retry::none },
        { "presets file kept", appended(), written ("presets.xml.bak"), "Presets file damaged: kept as \"presets.xml.bak\"", Retry::none },
        { "an older copy kept", appended(), written ("presets.xml3.bak"), "Presets file damaged: kept as \"presets.xml3.bak\"", Retry::none },
        { "journal kept", appended(), written ("presets.xml.123-1-ab.123-2.claimed.bak", KWPresetsStatus::Code::changesKeptAside), "Changes damaged: kept as \"presets.xml.123-1-ab.123-2.claimed.bak\"", Retry::none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KWPresetsStatusLine status;
        const auto said = afterWrite (status, c.outcome, c.append, ! c.outcome.written());
        EXPECT_TRUE (said.changed);
        EXPECT_EQ (said.line, c.line);
        EXPECT_EQ (said.retry, c.retry);
        EXPECT_LE (said.line.length(), 80) << "one short line";
    }
}

// A copy kept aside stays named once everything is written (the user learns where the damaged
// bytes went) until another is kept; a failure meanwhile says its own cause.
TEST (PresetsStatusLine, TheKeptCopyStaysNamedOnceEverythingIsWritten)
{
    KWPresetsStatusLine status;
    EXPECT_EQ (status.lineFor ({ KWPresetsStatus::Code::fileKeptAside, "presets.xml.bak", {} }), "Presets file damaged: kept as \"presets.xml.bak\"");
    EXPECT_EQ (afterWrite (status, written(), appended(), false).line, "Presets file damaged: kept as \"presets.xml.bak\"");
    EXPECT_EQ (afterWrite (status, failed ("x"), notAppended ("Read-only file system"), true).line, "Presets not saved: Read-only file system");
    EXPECT_EQ (status.written(), "Presets file damaged: kept as \"presets.xml.bak\"");
    EXPECT_EQ (afterWrite (status, written ("presets.xml2.bak"), appended(), false).line, "Presets file damaged: kept as \"presets.xml2.bak\"");
    EXPECT_EQ (afterWrite (status, written(), appended(), false).line, "Presets file damaged: kept as \"presets.xml2.bak\"");

    EXPECT_EQ (status.lineFor ({ KWPresetsStatus::Code::notKeptAside, "presets.xml", "Read-only file system" }),
               "Presets file \"presets.xml\" damaged, not kept aside: Read-only file system");
}

// A lock busy for a moment is not said: the tries come soon, and only once they run out is it
// said, the later tries coming slowly.
TEST (PresetsStatusLine, ABusyLockIsSaidOnlyOnceTheQuickTriesRunOut)
{
    KWPresetsStatusLine status;
    KWPresetsFile::Outcome busy;
    busy.status = { KWPresetsStatus::Code::lockBusy, {}, {} };

    for (int i = 1; i < KWPresetsStatusLine::busyRetries; ++i)
    {
        const auto said = afterWrite (status, busy, appended(), true);
        EXPECT_FALSE (said.changed) << i;
        EXPECT_EQ (said.retry, Retry::soon) << i;
    }

    const auto said = afterWrite (status, busy, appended(), true);
    EXPECT_EQ (said.line, "Presets file busy: changes kept, written later");
    EXPECT_EQ (said.retry, Retry::slowly);

    status.written();
    EXPECT_EQ (afterWrite (status, busy, appended(), true).retry, Retry::soon) << "the tries start over";
}
} // namespace KWPresetsStatusLineTests
