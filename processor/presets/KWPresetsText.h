#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <juce_core/juce_core.h>

#include "processor/presets/KWPresetsContents.h"
#include "processor/presets/KWPresetsXml.h"

/** The presets file's text, as the XML writer writes the element tree of KWPresetsXml, and the
    pieces of it kept from one write or read to the next.

    Each preset's piece of text is kept from one write or read to the next: a file laid out as the
    writer writes it is read piece by piece, parsing only presets not seen before, and a write
    makes text only for presets it has not written before.

    Not thread-safe: its owner serialises the calls. Never the audio thread.
*/
class KWPresetsText
{
public:
    using Contents = KWPresetsContents;

    /** What a file's bytes hold, as far as rewriting them goes. */
    enum class Existing
    {
        /** Nothing (no text at all). */
        none,
        /** Presets, as a rewrite would write them back. */
        presets,
        /** Presets, some of which had to be dropped or repaired, or elements the reader skips. */
        normalised,
        /** No presets file: it does not parse, or its root is another. */
        foreign,
        /** The bytes could not be read. */
        unreadable
    };

    /** The lists (and the record) the bytes hold; quick reads a file as the writer writes it by
        its pieces. Damaged entries are skipped or repaired, never fatal; linear in the size of the
        text whatever it holds.
    */
    Existing read (const juce::MemoryBlock& bytes, Contents* contents, juce::int64* merged, bool quick);

    /** What a damaged copy of the file still holds: every whole preset of a file laid out as
        the writer writes it, up to where it stops being so (a file cut short keeps the presets
        before the cut; one that is not so laid out at all gives nothing), and in merged, when
        given, the record its head holds (0 when none). Linear in the size of the text; the
        pieces kept for the next write stay as they are, and the presets read whole are known by
        their text from now on (a later read of them hands out the same bodies).
    */
    Contents salvage (const juce::MemoryBlock& bytes, juce::int64* merged = nullptr);

    /** The file's text for the lists: what the XML writer writes for createTree(), put together
        from each preset's own piece of text.
    */
    std::string createText (const Contents& contents, juce::int64 merged = 0);

    /** After the caller took over bodies of its own for lists (equal ones, row by row), lists and
        the pieces follow, so that the next write finds them by identity.
    */
    void adoptBodies (Contents& lists, const Contents& adopted);

private:
    /** The lists of a file as the writer writes it, from its presets' pieces of text: a piece
        seen before is not parsed again. False when the text is laid out any other way.
    */
    bool readPieces (const juce::MemoryBlock& bytes, Contents& contents, juce::int64& merged);
    using Section = KWPresetsXml::Section;

    void rememberPiece (Section section, const std::string& text, const Contents& from, size_t index);

    /** A preset's text in the file, with the body it was made from (kept alive, so that its
        address names it), found by body, name and slot.
    */
    struct Piece
    {
        std::shared_ptr<juce::XmlElement> body;
        std::string text;
    };

    struct PieceKey
    {
        const juce::XmlElement* body;
        juce::String name;
        int padIndex;

        bool operator== (const PieceKey& other) const noexcept { return body == other.body && padIndex == other.padIndex && name == other.name; }
    };

    struct PieceHash
    {
        size_t operator() (const PieceKey& key) const noexcept
        {
            return std::hash<const void*>() (key.body) ^ (size_t) key.name.hashCode64() ^ ((size_t) key.padIndex << 17);
        }
    };

    using Pieces = std::unordered_map<PieceKey, Piece, PieceHash>;

    /** A preset read or written before, found by its text. */
    struct Known
    {
        std::string text;
        KWSessionPreset session;
        KWSequencerPreset sequencer;
        KWPadsPreset pads;
        KWRhythmicPreset rhythm;
    };

    using KnownTexts = std::unordered_map<std::string_view, std::shared_ptr<Known>>;

    /** The same into read, which keeps the presets read before the text stopped being so laid
        out; seen and found receive each preset's text and piece.
    */
    bool readPiecesInto (const juce::MemoryBlock& bytes, Contents& read, juce::int64& merged, KnownTexts* seen, Pieces& found);

    /** The preset a piece of a section holds: the one known by that text, else the piece parsed,
        taken only when writing it back gives the same text; null otherwise.
    */
    std::shared_ptr<Known> knownPiece (std::string_view piece, Section section) const;

    /** Adds the preset to read and its piece of text to found, for the next write to take. */
    static void takePiece (const Known& entry, Section section, Contents& read, Pieces& found);

    Pieces pieces;
    KnownTexts known[KWPresetsXml::numSections];
    size_t lastTextSize = 0;
};
