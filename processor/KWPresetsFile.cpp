/*
 * Turns the presets XML into four lists and back, and rewrites the file on disk. A writer takes
 * the process-wide mutex, waits for the inter-process lock, then classifies the existing file with
 * readExisting(), whose answer tells writeTree() whether a copy must be kept aside first. update()
 * also reads the lists within that sequence and runs a Change on them, so the change applies to
 * what the file holds now and not to the caller's older view. The static add, remove and set
 * functions only build such Changes; nothing happens until update() calls them.
 */
#include "processor/KWPresetsFile.h"

#include <algorithm>
#include <mutex>

#include "core/KWFileBackup.h"
#include "core/KWSafeXml.h"
#include "core/KWValueCodecs.h"

namespace
{
constexpr int maxSteps = 64;
constexpr int lockTimeoutMs = 5000;

/** In-process half of the presets lock: juce::InterProcessLock's file locks belong to the whole
    process, so two instances in one host would otherwise both get it.
*/
std::mutex& processLock()
{
    // Created on first use and shared by every KWPresetsFile that runs this code, whichever file
    // it names, so writes to two different files also wait for each other.
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<juce::XmlElement> copyBody (const juce::XmlElement& preset, const char* tag)
{
    if (auto* body = preset.getChildByName (tag))
        return std::make_shared<juce::XmlElement> (*body);

    return nullptr;
}

// Two missing bodies count as equal, a missing and a present one do not. The pointer test spares
// the deep comparison for a shared body; passing false makes the order of attributes matter.
bool sameBody (const std::shared_ptr<juce::XmlElement>& a, const std::shared_ptr<juce::XmlElement>& b)
{
    if (a == nullptr || b == nullptr)
        return a == b;

    return a == b || a->isEquivalentTo (b.get(), false);
}

// A sequencer preset's slot is not compared, so its copy in the file is still found after the slot
// has changed.
template <typename Preset>
bool samePreset (const Preset& a, const Preset& b)
{
    return a.name == b.name && sameBody (a.data, b.data);
}

bool sameRhythm (const KWRhythmicPreset& a, const KWRhythmicPreset& b)
{
    return a.name == b.name && a.stepsCount == b.stepsCount && a.steps == b.steps;
}

template <typename List, typename Match>
void eraseFirst (List& list, Match&& match)
{
    // Only the first of several equal presets goes, and no match leaves the list as it is, for
    // instance when another instance has deleted the preset already.
    auto it = std::find_if (list.begin(), list.end(), match);

    if (it != list.end())
        list.erase (it);
}

void addBodyPreset (juce::XmlElement& section, const juce::String& name, const std::shared_ptr<juce::XmlElement>& data)
{
    auto* preset = section.createNewChildElement ("Preset");
    preset->setAttribute ("name", name);

    // addChildElement() takes ownership, so the tree gets its own copy and the list keeps its
    // body.
    if (data != nullptr)
        preset->addChildElement (new juce::XmlElement (*data));
}

template <typename Fn>
void forEachPreset (const juce::XmlElement& root, const char* sectionTag, Fn&& fn)
{
    if (auto* section = root.getChildByName (sectionTag))
        for (auto* preset : section->getChildWithTagNameIterator ("Preset"))
            fn (*preset);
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

KWPresetsFile::Contents KWPresetsFile::read() const
{
    Contents contents;
    readExisting (&contents);
    return contents;
}

bool KWPresetsFile::write (const Contents& contents) const
{
    const std::lock_guard<std::mutex> inProcess (processLock());
    // The name comes from a hash of the full path, so processes using the same path meet at one
    // lock. update() must build the identical name, or the two would not exclude each other across
    // processes.
    juce::InterProcessLock lock ("Tonewisp_presets_" + juce::String::toHexString (file.getFullPathName().hashCode64()));
    lock.enter (lockTimeoutMs); // after the time-out the user's save still goes ahead

    return writeTree (contents, readExisting (nullptr));
}

bool KWPresetsFile::update (const Change& change, Contents* merged) const
{
    const std::lock_guard<std::mutex> inProcess (processLock());
    juce::InterProcessLock lock ("Tonewisp_presets_" + juce::String::toHexString (file.getFullPathName().hashCode64()));
    lock.enter (lockTimeoutMs);

    Contents contents;
    // Reading before asking for the locks could miss a preset that another instance saves while
    // this one waits.
    const auto existing = readExisting (&contents);

    // Calling an empty std::function would throw; without a change the lists are written back as
    // read.
    if (change)
        change (contents);

    const auto written = writeTree (contents, existing);

    // Moved out only after writeTree() has used the lists, and also when the write failed, so the
    // caller needs the return value to tell.
    if (merged != nullptr)
        *merged = std::move (contents);

    return written;
}

KWPresetsFile::Existing KWPresetsFile::readExisting (Contents* contents) const
{
    if (! file.existsAsFile())
        return Existing::none;

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto text = KWSafeXml::textFromBytes (bytes.getData(), bytes.getSize());

    if (text.trim().isEmpty())
        return Existing::none;

    // Parsed from the text alone, so a DOCTYPE can never make the parser open another file.
    const auto root = KWSafeXml::parse (text);

    // contents stays untouched here, so update() starts from empty lists and writeTree() first
    // keeps the old text aside.
    if (root == nullptr)
        return Existing::foreign;

    // The lists are taken whatever the root's tag; a wrong tag only changes the status, so known
    // sections under it survive an update() and the original is still kept aside.
    if (contents != nullptr)
        *contents = readTree (*root);

    return root->hasTagName ("Presets") ? Existing::presets : Existing::foreign;
}

bool KWPresetsFile::writeTree (const Contents& contents, Existing existing) const
{
    // readExisting() reports a folder of this name as none, so it has to be caught here.
    if (file.isDirectory())
        return false;

    // Text that is not a presets file is kept before it is replaced; if it cannot be kept, it stays.
    if (existing == Existing::foreign && ! KWFileBackup::keepCopyAside (file))
        return false;

    if (! file.getParentDirectory().createDirectory())
        return false;

    // Written to a temporary file that then replaces the old one: a failed write leaves it intact.
    return createTree (contents)->writeTo (file, juce::XmlElement::TextFormat());
}

//==================================================================================================
KWPresetsFile::Change KWPresetsFile::addSession (const KWSessionPreset& preset)
{
    // The preset is captured by value, since the Change may run after the caller's reference has
    // ended.
    return [preset] (Contents& c)
    { c.sessions.push_back (preset); };
}

KWPresetsFile::Change KWPresetsFile::removeSession (const KWSessionPreset& preset)
{
    return [preset] (Contents& c)
    { eraseFirst (c.sessions, [&] (const KWSessionPreset& p)
                  { return samePreset (p, preset); }); };
}

KWPresetsFile::Change KWPresetsFile::addSequencer (const KWSequencerPreset& preset)
{
    return [preset] (Contents& c)
    { c.sequencers.push_back (preset); };
}

KWPresetsFile::Change KWPresetsFile::removeSequencer (const KWSequencerPreset& preset)
{
    return [preset] (Contents& c)
    { eraseFirst (c.sequencers, [&] (const KWSequencerPreset& p)
                  { return samePreset (p, preset); }); };
}

KWPresetsFile::Change KWPresetsFile::setSequencerPadIndex (const KWSequencerPreset& preset, int padIndex)
{
    return [preset, padIndex] (Contents& c)
    {
        // Only the first match gets the slot. samePreset() ignores slots, so the preset passed in
        // may carry the old or the new one; if none matches, nothing changes.
        for (auto& p : c.sequencers)
        {
            if (samePreset (p, preset))
            {
                p.padIndex = padIndex;
                return;
            }
        }
    };
}

KWPresetsFile::Change KWPresetsFile::addPads (const KWPadsPreset& preset)
{
    return [preset] (Contents& c)
    { c.pads.push_back (preset); };
}

KWPresetsFile::Change KWPresetsFile::removePads (const KWPadsPreset& preset)
{
    return [preset] (Contents& c)
    { eraseFirst (c.pads, [&] (const KWPadsPreset& p)
                  { return samePreset (p, preset); }); };
}

KWPresetsFile::Change KWPresetsFile::addRhythm (const KWRhythmicPreset& preset)
{
    return [preset] (Contents& c)
    { c.rhythms.push_back (preset); };
}

KWPresetsFile::Change KWPresetsFile::removeRhythm (const KWRhythmicPreset& preset)
{
    return [preset] (Contents& c)
    { eraseFirst (c.rhythms, [&] (const KWRhythmicPreset& p)
                  { return sameRhythm (p, preset); }); };
}

//==================================================================================================
std::unique_ptr<juce::XmlElement> KWPresetsFile::createTree (const Contents& contents)
{
    // Built from nothing but the lists: anything else the old file held is not carried over. All
    // four sections are written, even empty ones.
    auto root = std::make_unique<juce::XmlElement> ("Presets");

    auto* sessions = root->createNewChildElement ("SessionPresets");
    for (const auto& p : contents.sessions)
        addBodyPreset (*sessions, p.name, p.data);

    auto* sequencers = root->createNewChildElement ("SequencerPresets");
    for (const auto& p : contents.sequencers)
    {
        auto* preset = sequencers->createNewChildElement ("Preset");
        preset->setAttribute ("padIndex", (int) p.padIndex);
        preset->setAttribute ("name", p.name);

        if (p.data != nullptr)
            preset->addChildElement (new juce::XmlElement (*p.data));
    }

    auto* pads = root->createNewChildElement ("PadPresets");
    for (const auto& p : contents.pads)
        addBodyPreset (*pads, p.name, p.data);

    auto* rhythms = root->createNewChildElement ("RhythmicPresets");
    for (const auto& r : contents.rhythms)
    {
        auto* preset = rhythms->createNewChildElement ("Preset");
        preset->setAttribute ("name", r.name);
        preset->setAttribute ("steps_count", (int) r.stepsCount);
        preset->setAttribute ("steps", stepsToString (r));
    }

    return root;
}

KWPresetsFile::Contents KWPresetsFile::readTree (const juce::XmlElement& root)
{
    Contents c;

    // A "Preset" without its body holds nothing to load and is skipped.
    forEachPreset (root, "SessionPresets", [&c] (const juce::XmlElement& preset)
                   {
        if (auto body = copyBody (preset, "SessionPreset"))
            c.sessions.push_back ({ preset.getStringAttribute ("name"), std::move (body) }); });

    forEachPreset (root, "SequencerPresets", [&c] (const juce::XmlElement& preset)
                   {
        if (auto body = copyBody (preset, "SequencerPreset"))
        {
            KWSequencerPreset p;
            // A missing slot, or one outside 0..noPad such as -1, becomes noPad, so the preset
            // itself is kept.
            const auto padIndex = preset.hasAttribute ("padIndex") ? parseInteger (preset.getStringAttribute ("padIndex"))
                                                                   : KWSequencerPreset::noPad;
            p.padIndex = padIndex >= 0 && padIndex <= KWSequencerPreset::noPad ? padIndex : KWSequencerPreset::noPad;
            p.name = preset.getStringAttribute ("name");
            p.data = std::move (body);
            c.sequencers.push_back (std::move (p));
        } });

    forEachPreset (root, "PadPresets", [&c] (const juce::XmlElement& preset)
                   {
        if (auto body = copyBody (preset, "PadPreset"))
            c.pads.push_back ({ preset.getStringAttribute ("name"), std::move (body) }); });

    forEachPreset (root, "RhythmicPresets", [&c] (const juce::XmlElement& preset)
                   { c.rhythms.push_back (readRhythm (preset)); });

    return c;
}

juce::String KWPresetsFile::stepsToString (const KWRhythmicPreset& rhythm)
{
    std::vector<int> values;
    values.reserve (rhythm.steps.size() * 2);

    // Start 0 with length 4 and start 8 with length 2 give 0, 4, 8, 2, which readRhythm() takes
    // apart in pairs.
    for (const auto& [first, length] : rhythm.steps)
    {
        values.push_back (first);
        values.push_back (length);
    }

    return intListToString (values);
}

KWRhythmicPreset KWPresetsFile::readRhythm (const juce::XmlElement& preset)
{
    KWRhythmicPreset r;
    r.name = preset.getStringAttribute ("name");

    // Cut to one byte: 300 gives 44 and 256 gives 0. The last step below replaces an unusable
    // count such as 0 or 200 by 32 when steps were read, and keeps it when there are none.
    const auto count = preset.hasAttribute ("steps_count") ? parseInteger (preset.getStringAttribute ("steps_count")) & 0xff : 32;
    const auto values = intListFromString (preset.getStringAttribute ("steps"));

    // An odd value at the end has no length and is dropped.
    for (size_t i = 0; i + 1 < values.size(); i += 2)
    {
        const auto first = values[i] & 0xff;
        const auto length = values[i + 1] & 0xff;

        // A start of 64 or more is dropped, and a length is cut to end with the last step: start
        // 60 with length 10 keeps 4.
        if (first < maxSteps)
            r.steps.insert ({ (std::uint8_t) first, (std::uint8_t) juce::jmin (length, maxSteps - first) });
    }

    // The generation scales the rhythm by the step count, so one with steps needs a usable count.
    r.stepsCount = (std::uint8_t) (count >= 1 && count <= maxSteps ? count : (r.steps.empty() ? count : 32));
    return r;
}
