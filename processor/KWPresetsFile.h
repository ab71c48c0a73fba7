#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_core/juce_core.h>

#include "core/KWRhythmicPreset.h"
#include "processor/KWPadsPreset.h"
#include "processor/KWSequencerPreset.h"
#include "processor/KWSessionPreset.h"

/** The user's presets file, shared by every deliverable and every running instance: "presets.xml"
    in the user application-data folder under "Kestrelwave"/"Tonewisp", root "Presets" with the
    sections "SessionPresets", "SequencerPresets", "PadPresets" and "RhythmicPresets".

    Writes never lose the file: the new text goes to a temporary file that then replaces it, and a
    file that does not parse is first kept aside as "presets.xml.bak". update() serialises
    instances (in this process and in others) and re-reads the file before it changes it, so one
    instance never erases presets that another saved.

    Message thread (or any thread that may touch files); never the audio thread.
*/
class KWPresetsFile
{
public:
    /** The four lists of the file, in list order. */
    struct Contents
    {
        std::vector<KWSessionPreset> sessions;
        std::vector<KWSequencerPreset> sequencers;
        std::vector<KWPadsPreset> pads;
        std::vector<KWRhythmicPreset> rhythms;
    };

    /** The change one instance makes to the lists it finds in the file. */
    using Change = std::function<void (Contents&)>;

    /** The user's presets file. */
    static juce::File getDefaultFile();

    explicit KWPresetsFile (const juce::File& fileToUse = getDefaultFile());

    const juce::File& getFile() const noexcept { return file; }

    /** The presets in the file; empty lists when it is missing, a folder or does not parse.
        Damaged entries are skipped or repaired, never fatal.
    */
    Contents read() const;

    /** Rewrites the whole file from the lists, replacing whatever other instances saved since
        they were read: an instance saving or deleting one preset calls update() instead.
        False when it could not be written; the old file is then still there.
    */
    bool write (const Contents& contents) const;

    /** Under the presets lock (shared by every instance in every process): reads the file,
        applies the change, writes the result. When merged is given it receives the lists as
        written (also when writing failed), which holds the presets other instances saved; the
        caller may adopt them or keep its own. Returns whether the file was written.
    */
    bool update (const Change& change, Contents* merged = nullptr) const;

    //==============================================================================================
    // Changes for update(): one save or delete of one preset. A delete removes the first preset
    // of the file that holds the same name and body (the file's copy of a preset is never the
    // same object as the one held in memory).
    static Change addSession (const KWSessionPreset& preset);
    static Change removeSession (const KWSessionPreset& preset);
    static Change addSequencer (const KWSequencerPreset& preset);
    static Change removeSequencer (const KWSequencerPreset& preset);
    /** Gives the file's copy of the preset the slot padIndex. */
    static Change setSequencerPadIndex (const KWSequencerPreset& preset, int padIndex);
    static Change addPads (const KWPadsPreset& preset);
    static Change removePads (const KWPadsPreset& preset);
    static Change addRhythm (const KWRhythmicPreset& preset);
    static Change removeRhythm (const KWRhythmicPreset& preset);

    //==============================================================================================
    /** The file's element tree for the lists. */
    static std::unique_ptr<juce::XmlElement> createTree (const Contents& contents);

    /** The lists held in a parsed tree; the root's tag is not checked. */
    static Contents readTree (const juce::XmlElement& root);

    /** The text a rhythm's steps are saved as: "first;length;first;length..." */
    static juce::String stepsToString (const KWRhythmicPreset& rhythm);

    /** The rhythm read from a rhythmic "Preset" element; steps that do not fit a sequence of 64
        steps are dropped, a step count outside 1..64 reads as 32 when there are steps.
    */
    static KWRhythmicPreset readRhythm (const juce::XmlElement& preset);

private:
    enum class Existing
    {
        none,
        presets,
        foreign
    };

    Existing readExisting (Contents* contents) const;
    bool writeTree (const Contents& contents, Existing existing) const;

    juce::File file;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWPresetsFile)
};
