#include <gtest/gtest.h>

#include "helpers/ScopedTempHome.h"
#include "processor/presets/KWPresetsStatusLine.h"

namespace KWPresetsStatusLineTests
{
using Retry = KWPresetsStatusLine::Retry;

KWPresetsJournal::Appended appended() { return { true, true, false, {}, {} }; }

KWPresetsJournal::Appended notAppended (const juce::String& error) { return { false, false, false, {}, error }; }

KWPresetsFile::Outcome written()
{
    KWPresetsFile::Outcome outcome;
    outcome.written = true;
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
