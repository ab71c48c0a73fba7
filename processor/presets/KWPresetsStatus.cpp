#include "processor/presets/KWPresetsStatus.h"

#include "processor/presets/KWPresetsCounter.h"
#include "processor/presets/KWPresetsLock.h"

namespace
{
using Code = KWPresetsStatus::Code;

/** A copy kept aside ("<name>.bak", "<name>2.bak"...) of a journal, or of the presets file. */
Code keptCode (const juce::File& presetsFile, const juce::String& copyName)
{
    const auto of = copyName.dropLastCharacters (4).trimCharactersAtEnd ("0123456789");
    return KWPresetsJournal::isJournalName (presetsFile, of) ? Code::changesKeptAside : Code::fileKeptAside;
}
} // namespace

juce::String KWPresetsStatus::reasonOf (const juce::String& coreMessage)
{
    const auto why = coreMessage.fromLastOccurrenceOf (": ", false, false);
    return why.isNotEmpty() ? why : coreMessage;
}

KWPresetsStatus KWPresetsStatus::ofWrite (const juce::File& presetsFile, const KWPresetsFile::Outcome& outcome, const KWPresetsJournal::Appended& lastAppend, bool unwritten)
{
    if (! lastAppend)
        return { Code::notJournaled, {}, lastAppend.reason };

    if (outcome.written && ! unwritten)
    {
        if (outcome.keptAside.isNotEmpty())
            return { keptCode (presetsFile, outcome.keptAside), outcome.keptAside, {} };

        if (outcome.plantedJournal.isNotEmpty())
            return { Code::notARegularFile, outcome.plantedJournal, {} };

        return { outcome.unreadableJournals > 0 ? Code::journalsUnreadable : Code::written, {}, {} };
    }

    // Never written without the lock; what cannot be used is said before what is busy.
    if (outcome.lockFailed)
        return { Code::lockUnusable, KWPresetsLock::fileFor (presetsFile).getFileName(), outcome.reason };

    if (lastAppend.counterError.isNotEmpty() || outcome.counterError.isNotEmpty())
        return { Code::counterUnusable, KWPresetsCounter::fileFor (presetsFile).getFileName(), lastAppend.counterError.isNotEmpty() ? lastAppend.counterReason : outcome.counterReason };

    if (outcome.presetsFileUnreadable)
        return { Code::fileUnreadable, presetsFile.getFileName(), outcome.reason };

    if (outcome.lockBusy || outcome.lockLost)
        return { Code::lockBusy, {}, {} };

    // Written without this instance's changes: they wait for numbers.
    if (lastAppend.counterBusy || outcome.counterBusy || outcome.written)
        return { Code::counterBusy, {}, {} };

    return { Code::notWritten, {}, outcome.reason };
}

KWPresetsStatus KWPresetsStatus::ofRead (const juce::File& presetsFile, const KWPresetsFile::ReadNote& note)
{
    if (note.unreadable)
        return { Code::fileUnreadable, presetsFile.getFileName(), note.reason };

    if (note.kept.name.isNotEmpty())
        return { keptCode (presetsFile, note.kept.name), note.kept.name, {} };

    if (note.kept.error.isNotEmpty())
        return { Code::notKeptAside, presetsFile.getFileName(), note.kept.reason };

    return {};
}
