#pragma once

#include <vector>

#include <juce_core/juce_core.h>

#include "processor/presets/KWPresetsJournal.h"

/** The frames a journal's entries are written in: "TWJ1 <size> <checksum>\n", the entry as one
    line of XML ("Change", the "Preset" element inside), then "\n". The size and checksum let a
    reader take each whole entry and skip what a crash cut short or damage changed, without it
    hiding the entries after it.

    Decoding is linear in the bytes' size, whatever they hold: a header is looked for only within
    its own few bytes, and the payloads checked by their checksums add up to a small multiple of
    the size (beyond that, what is left is damage, as the journal's bytes are kept aside whole).

    Any thread that may allocate; never the audio thread.
*/
class KWPresetsJournalCodec
{
public:
    using Entry = KWPresetsJournal::Entry;

    /** One entry as it is framed in a journal, stamped with madeAt (milliseconds of the wall
        clock: journals have always carried it, nothing orders by it).
    */
    static juce::MemoryBlock encode (const Entry& entry, juce::int64 madeAt = juce::Time::currentTimeMillis());

    /** The entries of a journal's bytes; a cut or damaged entry is skipped, the ones after it
        are read. damaged, when given, is set when anything but a last entry cut short could not
        be read, an entry whose change number is out of range included.
    */
    static std::vector<Entry> decode (const void* data, size_t size, bool* damaged = nullptr);
};
