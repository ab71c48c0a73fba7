#include "processor/presets/KWPresetsManager.h"

#include <bitset>
#include <set>
#include <unordered_map>

#include "core/KWDeferNotifications.h"
#include "core/KWFactoryTables.h"
#include "core/KWSequencerModel.h"
#include "core/KWStepSequence.h"
#include "core/KWUndoManager.h"
#include "processor/presets/KWPresetBodies.h"
#include "processor/presets/KWPresetsJournals.h"
#include "processor/presets/KWPresetsLock.h"
#include "processor/presets/KWPresetsXml.h"

namespace
{
using KWWriteFlags::notifyOnly;

bool isMessageThread() noexcept
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

template <typename List>
bool isRow (const List& list, int index) noexcept
{
    return index >= 0 && (size_t) index < list.size();
}

/** The file's copies of presets that this instance already holds take over the held records'
    bodies (and loaded marks), so bodies keep their identity across a refresh. Each held record is
    taken once; the one at the same row is tried first and others are found by name. The names
    are indexed only once a row differs, so a refresh whose rows line up (a preset added at the
    end, a save in place) costs a comparison per row, and one after rows moved stays linear.
*/
template <typename Preset, typename Keep>
void adoptHeld (std::vector<Preset>& fresh, const std::vector<Preset>& held, Keep&& keep)
{
    std::vector<bool> used (held.size(), false);
    // Name to the first held row of that name; sameName chains the later rows of each name.
    std::unordered_map<juce::String, size_t> byName;
    std::vector<size_t> sameName;

    const auto same = [&] (size_t i, const Preset& preset)
    { return ! used[i] && held[i].name == preset.name && KWPresetsChange::sameBody (held[i].data, preset.data); };

    const auto index = [&]
    {
        byName.reserve (held.size());
        sameName.assign (held.size(), held.size());

        for (size_t i = held.size(); i-- > 0;)
        {
            auto [it, added] = byName.try_emplace (held[i].name, i);

            if (! added)
            {
                sameName[i] = it->second;
                it->second = i;
            }
        }
    };

    for (size_t k = 0; k < fresh.size(); ++k)
    {
        auto& preset = fresh[k];
        auto match = held.size();

        if (k < held.size() && same (k, preset))
        {
            match = k;
        }
        else
        {
            if (sameName.empty() && ! held.empty())
                index();

            if (auto it = byName.find (preset.name); it != byName.end())
                for (auto i = it->second; i < held.size() && match == held.size(); i = sameName[i])
                    if (same (i, preset))
                        match = i;
        }

        if (match < held.size())
        {
            used[match] = true;
            keep (preset, held[match]);
        }
    }
}

int acceptedRhythm (int index, int numUserRhythms) noexcept
{
    return index >= 0 && index < KWPresetsManager::numFactoryRhythms + numUserRhythms ? index : -1;
}
} // namespace

//==================================================================================================
KWPresetsManager::KWPresetsManager (KWPresetsOwner& ownerToUse, const juce::File& fileToUse)
    : owner (ownerToUse), presetsFile (fileToUse), store (fileToUse), retryTimer (*this)
{
    // Whatever changes the lists (this manager, or a list model binding a preset to a slot), the
    // audio thread's prepared copies follow.
    sequencerPresets.connect (this, [this]
                              { prepare(); });
    rhythmicPresets.connect (this, [this]
                             { prepare(); });
    loadedMarkPending.connect (this, [this]
                               { applyPendingLoadedMark(); });

    store.onWritten = [this] (KWPresetsStore::Written& outcome)
    { showWritten (outcome); };

    load();
    prepare();
}

KWPresetsManager::~KWPresetsManager()
{
    // The observed values are members that die before the KWListener base would disconnect.
    unbindAll();
    retryTimer.stopTimer();

    // What this instance changed is in its journal already (or, when even that failed, held by
    // the store): one last, bounded try to bring it into the file. Whatever is left stays in the
    // journal for the next instance that writes or loads.
    store.onWritten = nullptr;
    store.finish (slotBindings(), endLockTimeoutMs);
}

//==================================================================================================
void KWPresetsManager::load()
{
    KWPresetsStatus read;
    std::optional<KWPresetsStatus> merged;
    const auto contents = store.load (read, merged);

    if (merged.has_value())
        report (*merged);

    if (saveError.getValue().isEmpty() && read.code != KWPresetsStatus::Code::written)
        saveError.setValue (statusLine.lineFor (read), notifyOnly);

    setLists (contents);
    rememberSlots (contents.sequencers);
}

bool KWPresetsManager::holdsUnwrittenChanges() const
{
    return store.holdsUnwrittenChanges();
}

bool KWPresetsManager::isWriting() const noexcept
{
    return store.isWriting();
}

bool KWPresetsManager::save()
{
    return commit (sequencerList, nullptr);
}

std::vector<KWPresetsChange> KWPresetsManager::slotBindings()
{
    std::vector<KWPresetsChange> entries;

    // Only slots that changed here: a binding another instance made to a preset both hold is
    // never undone by this one's writes.
    for (const auto& preset : sequencerPresets.getValue())
    {
        const auto known = fileSlots.find (preset.data.get());

        if (known != fileSlots.end() && known->second != preset.padIndex)
        {
            entries.push_back ({ KWPresetsChange::Operation::bind, preset, preset.padIndex });
            known->second = preset.padIndex;
        }
    }

    return entries;
}

void KWPresetsManager::rememberSlots (const std::vector<KWSequencerPreset>& list)
{
    fileSlots.clear();

    for (const auto& preset : list)
        fileSlots[preset.data.get()] = preset.padIndex;
}

void KWPresetsManager::report (const KWPresetsStatus& status)
{
    const auto said = statusLine.after (status);

    if (said.retry != KWPresetsStatusLine::Retry::none)
        retryTimer.startTimer (said.retry == KWPresetsStatusLine::Retry::soon ? retryIntervalMs : slowRetryIntervalMs);

    if (said.changed)
        saveError.setValue (said.line, notifyOnly);
}

void KWPresetsManager::showWritten (KWPresetsStore::Written& outcome)
{
    // The lists show what was written, the presets held here keeping their bodies; the rhythm
    // selected follows its rhythm to wherever the file put it.
    if (outcome.fileWritten)
    {
        const auto selection = selectionWithout (-1);
        const KWPresetsFile::Contents held { sessionPresets.getValue(), sequencerPresets.getValue(), padsPresets.getValue(), rhythmicPresets.getValue() };
        show (std::move (outcome.contents), held);
        followRhythmSelection (selection, nullptr);
    }

    report (outcome.status);
}

void KWPresetsManager::RetryTimer::timerCallback()
{
    stopTimer();

    // Another instance may have merged this one's journal meanwhile: nothing is left to write.
    if (! owner.holdsUnwrittenChanges())
    {
        owner.saveError.setValue (owner.statusLine.written(), notifyOnly);
        return;
    }

    // A rewrite on its way says how it went; the next try waits for it.
    if (owner.isWriting())
    {
        startTimer (retryIntervalMs);
        return;
    }

    owner.commit (owner.saveErrorList.getValue(), nullptr);
}

bool KWPresetsManager::commit (int list, const KWPresetsChange* change, const KWRhythmicPreset* newRhythm, int deletedRhythm)
{
    // Taken before the lists change: the user rhythm selected, as it stands once a deleted row
    // is gone.
    const auto selection = selectionWithout (deletedRhythm);
    KWPresetsFile::Contents local { sessionPresets.getValue(), sequencerPresets.getValue(), padsPresets.getValue(), rhythmicPresets.getValue() };

    // The change goes to the journal, with the slots chosen since the last write; the file is
    // rewritten off the thread with every journal's changes, this one's included, and the lists
    // follow what was written once that is done (written()).
    auto toSave = slotBindings();
    if (change != nullptr)
        toSave.push_back (*change);

    saveErrorList.setValue (list, notifyOnly);
    const auto journaled = store.save (toSave);

    // Meanwhile the lists show this instance's own records with the change.
    if (change != nullptr)
        change->apply (local);

    const auto* saved = change != nullptr && change->operation == KWPresetsChange::Operation::add ? std::get_if<KWSequencerPreset> (&change->preset) : nullptr;
    const auto* savedSequence = saved != nullptr ? saved->data.get() : nullptr;
    showOwn (std::move (local), savedSequence);
    followRhythmSelection (selection, newRhythm);
    return journaled;
}

KWPresetsManager::RhythmSelection KWPresetsManager::selectionWithout (int deletedRhythm) const
{
    RhythmSelection selection;
    selection.index = owner.getPresetsSequencer().rhythmicPreset.getValue();
    selection.lost = selection.index < 0;

    if (selection.index >= numFactoryRhythms)
    {
        auto remaining = rhythmicPresets.getValue();

        if (isRow (remaining, deletedRhythm))
            remaining.erase (remaining.begin() + deletedRhythm);

        if (isRow (remaining, selection.index - numFactoryRhythms))
            selection.rhythm = std::make_unique<KWRhythmicPreset> (remaining[(size_t) (selection.index - numFactoryRhythms)]);
        else
            selection.lost = true;
    }

    return selection;
}

void KWPresetsManager::show (KWPresetsFile::Contents contents, const KWPresetsFile::Contents& local)
{
    // The presets this instance holds keep their bodies (and loaded marks) across the refresh.
    const auto keepBody = [] (auto& fresh, const auto& held)
    { fresh.data = held.data; };
    adoptHeld (contents.sessions, local.sessions, keepBody);
    adoptHeld (contents.pads, local.pads, keepBody);
    // A slot chosen here since the file last saw the preset's stays chosen: it goes to the file
    // with the next save.
    std::vector<std::pair<size_t, int>> chosen;
    adoptHeld (contents.sequencers, local.sequencers, [this, &chosen, &contents] (KWSequencerPreset& fresh, const KWSequencerPreset& held)
               {
        fresh.data = held.data;
        fresh.loaded = held.loaded;

        if (const auto known = fileSlots.find (held.data.get()); known != fileSlots.end() && known->second != held.padIndex)
            chosen.push_back ({ (size_t) (&fresh - contents.sequencers.data()), held.padIndex }); });

    rememberSlots (contents.sequencers);

    for (const auto& [row, slot] : chosen)
        contents.sequencers[row].padIndex = slot;

    setLists (contents);

    // The file's next update finds these bodies by identity instead of comparing them; the
    // store's thread takes the lists over, and lets them go there too.
    store.adoptBodies (std::move (contents));
}

void KWPresetsManager::showOwn (KWPresetsFile::Contents own, const juce::XmlElement* savedSequence)
{
    // The records are this instance's own, bodies and marks included: only the sequence just
    // saved is marked loaded, and the slots shown are the ones the journal now holds.
    if (savedSequence != nullptr)
        for (auto& preset : own.sequencers)
            preset.loaded = preset.data.get() == savedSequence;

    rememberSlots (own.sequencers);
    setLists (own);
}

void KWPresetsManager::setLists (const KWPresetsFile::Contents& contents)
{
    sessionPresets.setValue (contents.sessions, notifyOnly);
    sequencerPresets.setValue (contents.sequencers, notifyOnly);
    padsPresets.setValue (contents.pads, notifyOnly);
    rhythmicPresets.setValue (contents.rhythms, notifyOnly);
}

void KWPresetsManager::followRhythmSelection (const RhythmSelection& selection, const KWRhythmicPreset* newRhythm)
{
    // Rows of user rhythms can move when another instance changed the file: the selection follows
    // its rhythm, and one left without a rhythm falls back to the first factory rhythm.
    const auto rhythms = rhythmicPresets.getValue();
    const auto find = [&rhythms] (const KWRhythmicPreset& r, bool last) -> int
    {
        for (size_t k = 0; k < rhythms.size(); ++k)
        {
            const auto i = last ? rhythms.size() - 1 - k : k;

            if (KWValueEquality<KWRhythmicPreset>::equal (rhythms[i], r))
                return (int) i;
        }

        return -1;
    };

    auto newSelection = selection.index;

    if (newRhythm != nullptr)
    {
        const auto row = find (*newRhythm, true);
        newSelection = row >= 0 ? numFactoryRhythms + row : (int) rhythms.size() + numFactoryRhythms - 1;
    }
    else if (selection.rhythm != nullptr)
    {
        const auto row = find (*selection.rhythm, false);
        newSelection = row >= 0 ? numFactoryRhythms + row : 0;
    }
    else if (selection.lost)
    {
        newSelection = 0;
    }

    if (acceptedRhythm (newSelection, (int) rhythms.size()) < 0)
        newSelection = 0;

    owner.getPresetsSequencer().rhythmicPreset.setValue (newSelection, notifyOnly);
}

//==================================================================================================
void KWPresetsManager::saveSessionPreset (const juce::String& name)
{
    auto body = std::make_shared<juce::XmlElement> ("SessionPreset");
    owner.saveState (*body);
    const KWPresetsChange change { KWPresetsChange::Operation::add, KWSessionPreset { name, std::move (body) } };
    commit (sessionList, &change);
}

void KWPresetsManager::loadSessionPreset (int index)
{
    const auto list = sessionPresets.getValue();

    if (! isRow (list, index) || list[(size_t) index].data == nullptr)
        return;

    // Every value is stored with the notify flag alone, so the transaction closes empty.
    const auto body = list[(size_t) index].data;
    KWUndoManager::ScopedTransaction transaction (owner.getPresetsUndoManager());
    owner.loadState (body.get());
}

void KWPresetsManager::deleteSessionPreset (int index)
{
    const auto list = sessionPresets.getValue();

    if (isRow (list, index))
    {
        const KWPresetsChange change { KWPresetsChange::Operation::remove, list[(size_t) index] };
        commit (sessionList, &change);
    }
}

//==================================================================================================
void KWPresetsManager::saveSequencerPreset (const juce::String& name, int padIndex)
{
    KWSequencerPreset preset;
    preset.padIndex = padIndex >= 0 && padIndex <= KWSequencerPreset::noPad ? padIndex : KWSequencerPreset::noPad;
    preset.name = name;
    preset.data = KWPresetBodies::writeSequencerPreset (KWPresetBodies::captureSequencer (owner.getPresetsSequencer()));

    // Marked loaded once it is in the lists; the change carries it as the file holds it.
    const KWPresetsChange change { KWPresetsChange::Operation::add, preset };
    commit (sequencerList, &change);
}

KWSequencerPresetContents KWPresetsManager::readSequencerPreset (int index) const
{
    const auto list = sequencerPresets.getValue();

    if (! isRow (list, index) || list[(size_t) index].data == nullptr)
        return {};

    return KWPresetBodies::readSequencerPreset (*list[(size_t) index].data);
}

void KWPresetsManager::loadSequencerPreset (int index)
{
    const auto list = sequencerPresets.getValue();

    if (! isRow (list, index))
        return;

    markLoaded (list[(size_t) index].data.get());

    KWUndoManager::ScopedTransaction transaction (owner.getPresetsUndoManager());
    const auto contents = readSequencerPreset (index);
    applySequencer (owner.getPresetsSequencer(), contents, acceptedRhythm (contents.rhythmicPreset, getNumUserRhythms()));
}

void KWPresetsManager::loadSequencerPresetForPad (int padIndex)
{
    if (padIndex < 0 || padIndex >= numSlots)
        return;

    if (isMessageThread() && ! isNotificationDeferred())
    {
        const auto list = sequencerPresets.getValue();

        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].padIndex == padIndex)
                loadSequencerPreset ((int) i);

        return;
    }

    // Off the message thread nothing is decoded or copied onto the heap: the slot's contents were
    // prepared when the lists last changed.
    PreparedSlot slot;

    {
        const juce::SpinLock::ScopedLockType sl (preparedLock);

        if (prepared == nullptr || ! prepared->slots[(size_t) padIndex].hasPreset)
            return;

        slot = prepared->slots[(size_t) padIndex];
    }

    applySequencer (owner.getPresetsSequencer(), slot.contents, slot.rhythmicPreset);
    pendingLoaded.store (slot.body);
    loadedMarkPending.emit();
}

void KWPresetsManager::deleteSequencerPreset (int index)
{
    const auto list = sequencerPresets.getValue();

    if (isRow (list, index))
    {
        const KWPresetsChange change { KWPresetsChange::Operation::remove, list[(size_t) index] };
        commit (sequencerList, &change);
    }
}

void KWPresetsManager::setSequencerPadIndex (int index, int padIndex)
{
    auto list = sequencerPresets.getValue();

    if (! isRow (list, index))
        return;

    auto& preset = list[(size_t) index];
    const auto slot = padIndex >= 0 && padIndex <= KWSequencerPreset::noPad ? padIndex : KWSequencerPreset::noPad;

    if (preset.padIndex == slot)
        return;

    preset.padIndex = slot;
    sequencerPresets.setValue (list, notifyOnly);
    save();
}

void KWPresetsManager::markLoaded (const juce::XmlElement* body)
{
    auto list = sequencerPresets.getValue();
    bool found = false;

    for (auto& preset : list)
    {
        preset.loaded = body != nullptr && preset.data.get() == body && ! found;
        found = found || preset.loaded;
    }

    if (found)
        sequencerPresets.setValue (list, notifyOnly);
}

void KWPresetsManager::applyPendingLoadedMark()
{
    if (const auto* body = pendingLoaded.exchange (nullptr))
        markLoaded (body);
}

//==================================================================================================
void KWPresetsManager::savePadsPreset (const juce::String& name)
{
    const auto& sequencer = owner.getPresetsSequencer();
    std::shared_ptr<juce::XmlElement> body = KWPresetBodies::writePadsPreset (sequencer.lockPadsToTempo.getValue(),
                                                                              sequencer.padChords.getValue());
    const KWPresetsChange change { KWPresetsChange::Operation::add, KWPadsPreset { name, std::move (body) } };
    commit (padsList, &change);
}

void KWPresetsManager::loadPadsPreset (int index)
{
    const auto list = padsPresets.getValue();

    if (! isRow (list, index) || list[(size_t) index].data == nullptr)
        return;

    auto& sequencer = owner.getPresetsSequencer();
    KWUndoManager::ScopedTransaction transaction (owner.getPresetsUndoManager());

    auto pads = sequencer.padChords.getValue();
    bool lock = true;

    if (KWPresetBodies::readPadsPreset (*list[(size_t) index].data, lock, pads))
        sequencer.padChords.setValue (pads, notifyOnly);

    sequencer.lockPadsToTempo.setValue (lock, notifyOnly);
}

void KWPresetsManager::deletePadsPreset (int index)
{
    const auto list = padsPresets.getValue();

    if (isRow (list, index))
    {
        const KWPresetsChange change { KWPresetsChange::Operation::remove, list[(size_t) index] };
        commit (padsList, &change);
    }
}

//==================================================================================================
void KWPresetsManager::saveRhythmicPreset (const juce::String& name)
{
    const auto& sequencer = owner.getPresetsSequencer();
    const auto robot = sequencer.zadurOzazid.getValue();
    const auto human = sequencer.humanChords.getValue();
    const auto rhythm = deriveRhythm (name, robot, human, sequencer.steps.getValue());

    const KWPresetsChange change { KWPresetsChange::Operation::add, rhythm };
    commit (rhythmList, &change, &rhythm);
}

void KWPresetsManager::deleteRhythmicPreset (int userIndex)
{
    const auto list = rhythmicPresets.getValue();

    if (isRow (list, userIndex))
    {
        const KWPresetsChange change { KWPresetsChange::Operation::remove, list[(size_t) userIndex] };
        commit (rhythmList, &change, nullptr, userIndex);
    }
}

KWRhythmicPreset KWPresetsManager::getRhythmicPreset (int index) const
{
    if (isFactoryRhythmicPreset (index))
        return factoryRhythmicPresets[(size_t) index];

    const auto list = rhythmicPresets.getValue();

    if (isRow (list, index - numFactoryRhythms))
        return list[(size_t) (index - numFactoryRhythms)];

    return factoryRhythmicPresets[0];
}

bool KWPresetsManager::getPreparedRhythm (int index, KWPreparedRhythm& out) const noexcept
{
    if (isFactoryRhythmicPreset (index))
    {
        out = prepareRhythm (factoryRhythmicPresets[(size_t) index]);
        return true;
    }

    {
        const juce::SpinLock::ScopedLockType sl (preparedLock);

        if (prepared != nullptr && isRow (prepared->userRhythms, index - numFactoryRhythms))
        {
            out = prepared->userRhythms[(size_t) (index - numFactoryRhythms)];
            return true;
        }
    }

    out = prepareRhythm (factoryRhythmicPresets[0]);
    return false;
}

int KWPresetsManager::getNumUserRhythms() const
{
    return (int) rhythmicPresets.getValue().size();
}

//==================================================================================================
void KWPresetsManager::prepare()
{
    const auto sequencers = sequencerPresets.getValue();
    const auto rhythms = rhythmicPresets.getValue();

    auto next = std::make_unique<Prepared>();

    for (const auto& rhythm : rhythms)
        next->userRhythms.push_back (prepareRhythm (rhythm));

    for (const auto& preset : sequencers)
    {
        if (! preset.hasPad() || preset.data == nullptr)
            continue;

        auto& slot = next->slots[(size_t) preset.padIndex];
        slot.contents = KWPresetBodies::readSequencerPreset (*preset.data);
        slot.body = preset.data.get();
        slot.hasPreset = true;

        // Each preset of the slot is applied in turn: a rhythm refused by a later one leaves the
        // one an earlier preset set.
        if (const auto accepted = acceptedRhythm (slot.contents.rhythmicPreset, (int) rhythms.size()); accepted >= 0)
            slot.rhythmicPreset = accepted;

        next->bodies.push_back (preset.data);
    }

    {
        const juce::SpinLock::ScopedLockType sl (preparedLock);
        std::swap (prepared, next);
    }

    // The previous table is freed here, on the message thread, outside the lock.
}

KWPreparedRhythm KWPresetsManager::prepareRhythm (const KWRhythmicPreset& rhythm) noexcept
{
    KWPreparedRhythm out;
    out.stepsCount = rhythm.stepsCount;

    for (const auto& step : rhythm.steps)
        if (step.first < KWStepSequence::numSteps && out.steps.size() < out.steps.capacity())
            out.steps.push_back (step);

    return out;
}

//==================================================================================================
KWRhythmicPreset KWPresetsManager::deriveRhythm (const juce::String& name, const KWChordList64& robot, const KWChordList64& human, int steps)
{
    std::set<std::uint8_t> boundaries;
    std::bitset<256> covered;
    std::uint8_t end = 0;

    for (const auto* pattern : { &robot, &human })
    {
        for (const auto& chord : *pattern)
        {
            const std::uint8_t s = chord.firstStep;
            const std::uint8_t n = chord.steps;
            const auto e = (std::uint8_t) (s + n);

            boundaries.insert (s);
            boundaries.insert (e);

            for (int k = 0; k < n; ++k)
                covered.set ((std::uint8_t) (s + k));

            end = juce::jmax (end, e);
        }
    }

    KWRhythmicPreset rhythm;
    rhythm.name = name;
    rhythm.stepsCount = (std::uint8_t) (steps & 0xff);

    for (auto it = boundaries.begin(); it != boundaries.end(); ++it)
    {
        const auto b = *it;

        if (! covered.test (b) || b >= KWStepSequence::numSteps)
            continue;

        const auto next = std::next (it);
        const auto length = (std::uint8_t) ((next != boundaries.end() ? *next : end) - b);
        rhythm.steps.insert ({ b, (std::uint8_t) juce::jmin ((int) length, KWStepSequence::numSteps - b) });
    }

    return rhythm;
}

void KWPresetsManager::applySequencer (KWSequencerModel& s, const KWSequencerPresetContents& c, int rhythmicPreset) noexcept
{
    s.enabled.setValue (c.sequencerEnabled, notifyOnly);
    s.globalOctave.setValue (c.globalOctave, notifyOnly);
    s.steps.setValue (c.steps, notifyOnly);
    s.activeRange.setValue (c.activeRange, notifyOnly);
    s.linear.setValue (c.linear, notifyOnly);
    s.noteLength.setValue (c.stepLength, notifyOnly);

    if (rhythmicPreset >= 0)
        s.rhythmicPreset.setValue (rhythmicPreset, notifyOnly);

    s.noteProgression.setValue (c.noteProgression, notifyOnly);
    s.notePreset.setValue (c.notePreset, notifyOnly);
    s.chordsCount.setValue (c.chordsCount, notifyOnly);
    s.infinityEnabled.setValue (c.infinityEnabled, notifyOnly);
    s.infinityCycles.setValue (c.infinitySteps, notifyOnly);
    s.robotEnabled.setValue (c.robotEnabled, notifyOnly);
    s.humanEnabled.setValue (c.humanEnabled, notifyOnly);
    s.zadurOzazid.setValue (c.zadurOzazid, notifyOnly);
    s.humanChords.setValue (c.humanChords, notifyOnly);
}
