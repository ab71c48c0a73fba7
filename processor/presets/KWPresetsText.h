#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <juce_core/juce_core.h>

#include "processor/presets/KWPresetsContents.h"

/** The presets file's text: the reader and the writer of its element tree and of the text the
    XML writer writes for it, root "Presets" with the sections "SessionPresets",
    "SequencerPresets", "PadPresets" and "RhythmicPresets", and on the root the "merged" record of
    the journaled changes applied.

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

    /** The file's text for the lists: what the XML writer writes for createTree(), put together
        from each preset's own piece of text.
    */
    std::string createText (const Contents& contents, juce::int64 merged = 0);

    /** After the caller took over bodies of its own for lists (equal ones, row by row), lists and
        the pieces follow, so that the next write finds them by identity.
    */
    void adoptBodies (Contents& lists, const Contents& adopted);

    //==============================================================================================
    /** The file's element tree for the lists, recording merged when above 0. */
    static std::unique_ptr<juce::XmlElement> createTree (const Contents& contents, juce::int64 merged = 0);

    /** The lists held in a parsed tree; the root's tag is not checked. When changed is given it
        is set when anything read had to be dropped or repaired (a preset without its body, a
        step out of range, a slot or step count that is not one), so that writing the lists
        back would not give the same presets.
    */
    static Contents readTree (const juce::XmlElement& root, bool* changed = nullptr);

    /** The "Preset" element the file holds for a preset (the caller owns it). */
    static juce::XmlElement* presetElement (const KWSessionPreset& preset);
    static juce::XmlElement* presetElement (const KWSequencerPreset& preset);
    static juce::XmlElement* presetElement (const KWPadsPreset& preset);
    static juce::XmlElement* presetElement (const KWRhythmicPreset& preset);

    /** The text a rhythm's steps are saved as: "first;length;first;length..." */
    static juce::String stepsToString (const KWRhythmicPreset& rhythm);

    /** The rhythm read from a rhythmic "Preset" element; steps that do not fit a sequence of 64
        steps are dropped, a step count outside 1..64 reads as 32 when there are steps.
    */
    static KWRhythmicPreset readRhythm (const juce::XmlElement& preset, bool* changed = nullptr);

    /** The sections of the file, in the order written; the numbers index the lists kept per
        section.
    */
    enum class Section
    {
        sessions = 0,
        sequencers = 1,
        pads = 2,
        rhythms = 3
    };

    static constexpr int numSections = 4;

    /** The element name of a section in the file and in journal entries ("SessionPresets", ...). */
    static const char* tagOf (Section section);

private:
    /** The lists of a file as the writer writes it, from its presets' pieces of text: a piece
        seen before is not parsed again. False when the text is laid out any other way.
    */
    bool readPieces (const juce::MemoryBlock& bytes, Contents& contents, juce::int64& merged);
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

    Pieces pieces;
    KnownTexts known[numSections];
    size_t lastTextSize = 0;
};
