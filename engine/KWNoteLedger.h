#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "core/KWChord.h"
#include "core/KWValue.h"
#include "engine/KWEngineContext.h"
#include "engine/KWMidiAppender.h"
#include "engine/KWNoteScheduler.h"

struct KWBlockTransport;
struct KWRendererTestAccess;

/** The renderer's note bookkeeping. Every scheduler's output passes through here, so that a pitch
    shared by two chords is struck again and stops only with the last chord holding it; it also
    keeps the trigger keys and sounding pitches that heldKeys shows.

    Audio thread only; never allocates.
*/
class KWNoteLedger
{
public:
    using ChordPair = std::pair<bool, KWChord>;
    using ChordValue = KWValue<ChordPair, DummyUndoManager>;
    using KeysValue = KWValue<KWKeyBitset, DummyUndoManager>;

    /** Writes its notes through output and publishes into the renderer's values. */
    KWNoteLedger (KWEngineContext& engineContext, const KWBlockTransport& blockTransport, KWMidiAppender& output, KeysValue& heldKeys, ChordValue& sequencerChord) noexcept;

    /** Emits the scheduler's due notes at output position t, then advances it one sample. */
    void renderScheduler (KWNoteScheduler& scheduler, int t) noexcept;

    /** For a scheduler standing at sample t + 1: the first sample after t, at most limit, at which
        renderScheduler emits anything for it; limit when nothing falls before.
    */
    static int nextNoteSample (const KWNoteScheduler& scheduler, int t, int limit) noexcept;

    /** Moves the scheduler over samples at which renderScheduler emits nothing for it, as that
        many calls of it would.
    */
    static void passQuietSamples (KWNoteScheduler& scheduler, int samples) noexcept;

    /** Releases the scheduler's current arpeggio step at t. */
    void releaseDueNotes (KWNoteScheduler& scheduler, int t) noexcept;

    /** Releases everything the scheduler sounds at t and empties it. */
    void releaseNotes (KWNoteScheduler& scheduler, int t, bool clearSequencerChord) noexcept;

    /** Rebuilds the scheduler for the chord at t and publishes the chord as sounding. */
    void startChord (KWNoteScheduler& scheduler, const KWChord& chord, int channel, ChordValue& published, int t) noexcept;

    bool anyNoteSounding() const noexcept;

    /** Note-offs at t, each on its own channel, for the notes still counted once their schedulers
        have released everything (they belong to none any more).
    */
    void stopCountedNotes (int t) noexcept;

    /** Forgets every count and key (the schedulers were emptied) and publishes the empty keys. */
    void forget() noexcept;

private:
    friend struct KWRendererTestAccess;

    void countDown (const juce::MidiMessage& noteOff, int t) noexcept;
    void clearTriggerKey (int note) noexcept;
    void publishKeys() noexcept;

    KWEngineContext& context;
    const KWBlockTransport& transport;
    KWMidiAppender& outputWriter;
    KeysValue& heldKeys;
    ChordValue& sequencerChord;

    // Chords holding each note, by channel (0..15) and pitch.
    std::array<std::array<std::uint8_t, 128>, 16> noteCounts {};

    /** The renderer's own copy of heldKeys, published when it changes. */
    KWKeyBitset keys;
    KWKeyBitset publishedKeys;

    JUCE_DECLARE_NON_COPYABLE (KWNoteLedger)
};
