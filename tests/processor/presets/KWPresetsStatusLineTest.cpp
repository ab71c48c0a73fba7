#include <gtest/gtest.h>

#include "helpers/ScopedTempHome.h"
#include "processor/presets/KWPresetsStatusLine.h"

namespace KWPresetsStatusLineTests
{
using Retry = KWPresetsStatusLine::Retry;

KWPresetsJournal::Appended appended() { return { true, true, false, {}, {} }; }

KWPresetsJournal::Appended notAppended (const juce::String& error) { return { false, false, false, {}, error }; }

KWPresetsFile::Outcome written (const juce::String& keptAside = {})
{
    KWPresetsFile::Outcome outcome;
    outcome.written = true;
    outcome.keptAside = keptAside;
    return outcome;
}

KWPresetsFile::Outcome failed (const juce::String& error, bool lockFailed = false)
{
    KWPresetsFile::Outcome outcome;
    outcome.error = error;
    outcome.lockFailed = lockFailed;
    return outcome;
}

// Each line names the cause as the system gives it, in one short line; "its name keeps being
// taken" only comes from a journal whose name keeps being taken.
TEST (PresetsStatusLine, NamesTheCauseOfEachFailure)
{
    const auto presets = juce::File ("/tmp/presets folder/presets.xml");
    const auto journal = "Cannot write \"/tmp/presets folder/presets.xml.1-1-a.journal\": ";

    struct Case
    {
        const char* what;
        KWPresetsJournal::Appended append;
        KWPresetsFile::Outcome outcome;
        const char* line;
        Retry retry;
    };

    const Case cases[] = {
        { "read-only", notAppended (juce::String (journal) + "Read-only file system"), failed ("x"), "Presets not saved: Read-only file system", Retry::slowly },
        { "permission", notAppended (juce::String (journal) + "Permission denied"), failed ("x"), "Presets not saved: Permission denied", Retry::slowly },
        { "no space", notAppended (juce::String (journal) + "No space left on device"), failed ("x"), "Presets not saved: No space left on device", Retry::slowly },
        { "taken", notAppended (juce::String (journal) + "its name keeps being taken."), failed ("x"), "Presets not saved: its name keeps being taken.", Retry::slowly },
        { "lock", appended(), failed ("The presets file was not written: Cannot open \"/p/presets.xml.lock\": Is a directory", true), "Cannot lock \"presets.xml.lock\": Is a directory", Retry::slowly },
        { "write", appended(), failed ("Cannot write \"/p/presets.xml\": No space left on device"), "Presets not written: No space left on device", Retry::slowly },
        { "written", appended(), written(), "", Retry::none },
        { "presets file kept", appended(), written ("presets.xml.bak"), "Presets file damaged: kept as \"presets.xml.bak\"", Retry::none },
        { "an older copy kept", appended(), written ("presets.xml3.bak"), "Presets file damaged: kept as \"presets.xml3.bak\"", Retry::none },
        { "journal kept", appended(), written ("presets.xml.123-1-ab.123-2.claimed.bak"), "Changes damaged: kept as \"presets.xml.123-1-ab.123-2.claimed.bak\"", Retry::none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KWPresetsStatusLine status (presets);
        const auto said = status.afterWrite (c.outcome, c.append, ! c.outcome.written);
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
    KWPresetsStatusLine status (juce::File ("/tmp/presets.xml"));
    EXPECT_EQ (status.keptAside ("presets.xml.bak"), "Presets file damaged: kept as \"presets.xml.bak\"");
    EXPECT_EQ (status.afterWrite (written(), appended(), false).line, "Presets file damaged: kept as \"presets.xml.bak\"");
    EXPECT_EQ (status.afterWrite (failed ("x"), notAppended ("Cannot write \"j\": Read-only file system"), true).line, "Presets not saved: Read-only file system");
    EXPECT_EQ (status.written(), "Presets file damaged: kept as \"presets.xml.bak\"");
    EXPECT_EQ (status.afterWrite (written ("presets.xml2.bak"), appended(), false).line, "Presets file damaged: kept as \"presets.xml2.bak\"");
    EXPECT_EQ (status.afterWrite (written(), appended(), false).line, "Presets file damaged: kept as \"presets.xml2.bak\"");

    EXPECT_EQ (status.keptAside ({}, "Cannot write \"/tmp/presets.xml.bak\": Read-only file system"),
               "Presets file \"presets.xml\" damaged, not kept aside: Read-only file system");
}

// A lock busy for a moment is not said: the tries come soon, and only once they run out is it
// said, the later tries coming slowly.
TEST (PresetsStatusLine, ABusyLockIsSaidOnlyOnceTheQuickTriesRunOut)
{
    KWPresetsStatusLine status (juce::File ("/tmp/presets.xml"));
    KWPresetsFile::Outcome busy;
    busy.lockBusy = true;

    for (int i = 1; i < KWPresetsStatusLine::busyRetries; ++i)
    {
        const auto said = status.afterWrite (busy, appended(), true);
        EXPECT_FALSE (said.changed) << i;
        EXPECT_EQ (said.retry, Retry::soon) << i;
    }

    const auto said = status.afterWrite (busy, appended(), true);
    EXPECT_EQ (said.line, "Presets file busy: changes kept, written later");
    EXPECT_EQ (said.retry, Retry::slowly);

    status.written();
    EXPECT_EQ (status.afterWrite (busy, appended(), true).retry, Retry::soon) << "the tries start over";
}
} // namespace KWPresetsStatusLineTests
