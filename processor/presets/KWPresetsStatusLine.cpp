#include "processor/presets/KWPresetsStatusLine.h"

#include "processor/presets/KWPresetsCounter.h"
#include "processor/presets/KWPresetsLock.h"

namespace
{
/** The system's own words at the end of an error ("Cannot write "…": Read-only file system"). */
juce::String causeOf (const juce::String& error)
{
    const auto why = error.fromLastOccurrenceOf (": ", false, false);
    return why.isNotEmpty() ? why : error;
}
} // namespace

KWPresetsStatusLine::KWPresetsStatusLine (const juce::File& presetsFile)
    : presets (presetsFile) {}

juce::String KWPresetsStatusLine::unreadableFile (const juce::String& error)
{
    const auto name = error.fromFirstOccurrenceOf ("\"", true, false).upToLastOccurrenceOf ("\"", true, false);
    const auto why = error.fromFirstOccurrenceOf ("cannot be read: ", false, false);
    return "Presets file unreadable: " + name + (why.isNotEmpty() ? ": " + why : juce::String()) + "; changes kept";
}

juce::String KWPresetsStatusLine::keptAside (const juce::String& keptName, const juce::String& error)
{
    // "<name>.bak", "<name>2.bak"...: a journal's copy, or the presets file's.
    const auto of = keptName.dropLastCharacters (4).trimCharactersAtEnd ("0123456789");

    if (keptName.isEmpty())
        keptLine = "Presets file \"" + presets.getFileName() + "\" damaged, not kept aside: " + causeOf (error);
    else
        keptLine = juce::String (KWPresetsJournal::isJournalName (presets, of) ? "Changes damaged" : "Presets file damaged") + ": kept as \"" + keptName + "\"";

    return keptLine;
}

KWPresetsStatusLine::Said KWPresetsStatusLine::afterWrite (const KWPresetsFile::Outcome& outcome, const KWPresetsJournal::Appended& lastAppend, bool unwritten)
{
    // Whatever is still unwritten is tried again: soon while another instance holds a lock for a
    // moment, every second once it lasts or something cannot be used.
    const auto retry = [this] (bool busy)
    { return busy && ++busyTries < busyRetries ? Retry::soon : Retry::slowly; };
    const auto say = [] (const juce::String& line, Retry when)
    { return Said { true, line, when }; };

    if (! lastAppend)
        return say ("Presets not saved: " + causeOf (lastAppend.error), retry (false));

    const auto counterError = lastAppend.counterError.isNotEmpty() ? lastAppend.counterError : outcome.counterError;
    const auto counterBusy = lastAppend.counterBusy || outcome.counterBusy;

    if (outcome.written && ! unwritten)
    {
        busyTries = 0;

        if (outcome.keptAside.isNotEmpty())
            return say (keptAside (outcome.keptAside), Retry::none);

        if (outcome.plantedJournal.isNotEmpty())
            return say ("Presets change file \"" + outcome.plantedJournal + "\" is not a regular file: left alone", Retry::none);

        return say (outcome.unreadableJournals > 0 ? "Some preset changes could not be read: kept beside the file" : keptLine, Retry::none);
    }

    // Never written without the lock; tried again in case it becomes usable.
    if (outcome.lockFailed)
        return say ("Cannot lock \"" + KWPresetsLock::fileFor (presets).getFileName() + "\": " + causeOf (outcome.error), retry (false));

    if (counterError.isNotEmpty())
        return say ("Cannot use the counter \"" + KWPresetsCounter::fileFor (presets).getFileName() + "\": " + causeOf (counterError), retry (false));

    if (outcome.presetsFileUnreadable)
        return say (unreadableFile (outcome.error), retry (false));

    if (outcome.lockBusy || outcome.lockLost || counterBusy || outcome.written)
    {
        // Kept in the journal and tried again; said only once it lasts.
        const auto when = retry (true);

        if (busyTries < busyRetries)
            return { false, {}, when };

        return say (outcome.lockBusy || outcome.lockLost ? "Presets file busy: changes kept, written later" : "Presets counter busy: changes kept, written later", when);
    }

    return say ("Presets not written: " + causeOf (outcome.error), retry (false));
}
