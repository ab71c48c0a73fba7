#include "processor/presets/KWPresetsFile.h"

#include <mutex>

#include "core/KWAtomicFile.h"
#include "core/KWFileBackup.h"
#include "processor/presets/KWPresetsLock.h"

namespace
{
std::mutex& hookLock()
{
    static std::mutex mutex;
    return mutex;
}

std::function<void (KWPresetsFile::MergeStep)>& stepHook()
{
    static std::function<void (KWPresetsFile::MergeStep)> hook;
    return hook;
}

void reach (KWPresetsFile::MergeStep step)
{
    std::function<void (KWPresetsFile::MergeStep)> hook;

    {
        const std::lock_guard<std::mutex> lock (hookLock());
        hook = stepHook();
    }

    if (hook)
        hook (step);
}

KWPresetsFile::Outcome failure (const juce::String& message, bool lockBusy = false, bool lockFailed = false)
{
    KWPresetsFile::Outcome outcome;
    outcome.lockBusy = lockBusy;
    outcome.lockFailed = lockFailed;
    outcome.error = message;
    return outcome;
}
} // namespace

//==================================================================================================
juce::File KWPresetsFile::getDefaultFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Kestrelwave")
        .getChildFile ("Tonewisp")
        .getChildFile ("presets.xml");
}

KWPresetsFile::KWPresetsFile (const juce::File& fileToUse)
    : file (fileToUse) {}

void KWPresetsFile::setMergeStepHookForTesting (std::function<void (MergeStep)> hook)
{
    const std::lock_guard<std::mutex> lock (hookLock());
    stepHook() = std::move (hook);
}

KWPresetsFile::Contents KWPresetsFile::read() const
{
    Contents contents;
    juce::MemoryBlock bytes;
    readExisting (&contents, bytes);
    return contents;
}

KWPresetsFile::Contents KWPresetsFile::readAndKeep() const
{
    const std::lock_guard<std::mutex> lock (guard);
    Contents contents;
    juce::MemoryBlock bytes;
    juce::int64 merged = 0;

    // Kept with the very bytes read: the next update reuses the lists only if the file still
    // holds them.
    if (readExisting (&contents, bytes, true, &merged) == Existing::presets)
        cache.keep (bytes.getData(), bytes.getSize(), contents, merged);
    else
        cache.forget();

    return contents;
}

KWPresetsFile::Contents KWPresetsFile::readWithJournals() const
{
    Contents contents;
    juce::MemoryBlock bytes;
    juce::int64 merged = 0;
    readExisting (&contents, bytes, false, &merged);

    for (const auto& each : KWPresetsJournal::peekAll (file, merged))
        if (const auto change = KWPresetsChanges::changeFor (each))
            change (contents);

    return contents;
}

KWPresetsFile::Outcome KWPresetsFile::write (const Contents& contents, int lockTimeoutMs) const
{
    return writeLocked ([&contents] (Contents& c)
                        { c = contents; },
                        nullptr,
                        lockTimeoutMs);
}

KWPresetsFile::Outcome KWPresetsFile::update (const Change& change, Contents* merged, int lockTimeoutMs) const
{
    return writeLocked (change, merged, lockTimeoutMs);
}

KWPresetsFile::Outcome KWPresetsFile::writeLocked (const Change& change, Contents* merged, int lockTimeoutMs) const
{
    const std::lock_guard<std::mutex> lock (guard);

    // Without the lock nothing is written: the caller keeps the change and tries again.
    const KWPresetsLock presetsLock (file, lockTimeoutMs);

    if (presetsLock.getStatus() == KWPresetsLock::Status::busy)
        return failure ("Another instance is saving presets.", true);

    if (! presetsLock.isHeld())
        return failure ("The presets file was not written: " + presetsLock.getError(), false, true);

    Contents contents;
    juce::MemoryBlock bytes;
    juce::int64 record = 0;
    auto existing = Existing::presets;
    const auto status = KWAtomicFile::read (file, bytes);

    // The lists this object wrote last, while the file holds the very bytes it wrote.
    if (status != KWAtomicFile::ReadStatus::read || ! cache.find (bytes.getData(), bytes.getSize(), contents, record))
        existing = readExisting (&contents, bytes, true, &record);

    cache.forget();

    if (existing == Existing::unreadable)
        return failure ("The presets file \"" + file.getFullPathName() + "\" cannot be read; it was left as it is and nothing was saved.");

    // What the reader could not take as it stands is kept before it is replaced; if it cannot be
    // kept, it stays.
    if (existing == Existing::foreign || existing == Existing::normalised)
        if (const auto kept = KWFileBackup::keepBytesAside (file, bytes); ! kept)
            return failure ("The presets file could not be kept aside before it is replaced: " + kept.error);

    // Every instance's journaled changes not merged yet, in the order they were made, then this
    // one; the journals go once the file holds them and records their numbers.
    const auto journals = KWPresetsJournal::claimAll (file, record);
    reach (MergeStep::claimed);

    for (const auto& each : KWPresetsJournal::inOrder (journals, record))
        if (const auto journaled = KWPresetsChanges::changeFor (each))
            journaled (contents);

    if (change)
        change (contents);

    const auto newRecord = KWPresetsJournal::highestNumber (journals, record);
    auto bytesToWrite = text.createText (contents, newRecord);

    if (merged != nullptr)
        *merged = contents;

    const auto written = KWAtomicFile::write (file, bytesToWrite.data(), bytesToWrite.size());

    Outcome outcome;
    outcome.written = written.ok;
    outcome.error = written.error;

    for (const auto& journal : journals)
        outcome.unreadableJournals += journal.unreadable || journal.damaged ? 1 : 0;

    if (written.ok)
    {
        reach (MergeStep::renamed);
        KWPresetsJournal::removeClaimed (journals, []
                                         { reach (MergeStep::removedOneJournal); });
        cache.keep (bytesToWrite.data(), bytesToWrite.size(), contents, newRecord);
    }

    return outcome;
}

KWPresetsFile::Existing KWPresetsFile::readExisting (Contents* contents, juce::MemoryBlock& bytes, bool quick, juce::int64* merged) const
{
    if (merged != nullptr)
        *merged = 0;

    const auto status = KWAtomicFile::read (file, bytes);

    if (status == KWAtomicFile::ReadStatus::absent)
        return Existing::none;

    if (status != KWAtomicFile::ReadStatus::read)
        return Existing::unreadable;

    return text.read (bytes, contents, merged, quick);
}

void KWPresetsFile::adoptBodies (const Contents& adopted) const
{
    const std::lock_guard<std::mutex> lock (guard);
    text.adoptBodies (cache.getContents(), adopted);
}

//==================================================================================================
