#include "processor/presets/KWPresetsText.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "core/KWSafeXml.h"
#include "processor/presets/KWPresetsXml.h"

using KWPresetsXml::Section;
using KWPresetsXml::tagOf;

KWPresetsText::Existing KWPresetsText::read (const juce::MemoryBlock& bytes, Contents* contents, juce::int64* merged, bool quick)
{
    juce::int64 unused = 0;
    auto& record = merged != nullptr ? *merged : unused;
    record = 0;

    // A file as the writer writes it is read piece by piece, parsing only presets not seen yet.
    if (quick && contents != nullptr && readPieces (bytes, *contents, record))
        return Existing::presets;

    const auto text = KWSafeXml::textFromBytes (bytes.getData(), bytes.getSize());

    if (text.trim().isEmpty())
        return Existing::none;

    // Parsed from the text alone, so a DOCTYPE can never make the parser open another file.
    const auto root = KWSafeXml::parse (text);

    if (root == nullptr)
        return Existing::foreign;

    bool changed = false;
    auto read = KWPresetsXml::readTree (*root, &changed);

    if (contents != nullptr)
        *contents = std::move (read);

    if (! root->hasTagName ("Presets"))
        return Existing::foreign;

    record = KWPresetsXml::recordIn (static_cast<const char*> (bytes.getData()), bytes.getSize());

    return changed || ! KWPresetsXml::holdsOnlyWhatIsRead (*root) ? Existing::normalised : Existing::presets;
}

namespace
{
/** The writer's text for a tree of one section holding the one preset, cut into the section's
    opening, the preset's own text and the section's end.
*/
struct SectionText
{
    std::string open, piece, close;
};

SectionText sectionText (const char* section, juce::XmlElement* preset)
{
    juce::XmlElement root ("Presets");
    root.createNewChildElement (section)->addChildElement (preset);
    const auto text = root.toString (juce::XmlElement::TextFormat()).toStdString();

    const auto openTag = std::string ("<") + section + ">";
    const auto closeTag = std::string ("</") + section + ">";
    const auto openAt = text.find (openTag);
    const auto afterOpen = text.find ('\n', openAt) + 1;
    const auto closeAt = text.rfind (closeTag);
    const auto lineStart = text.rfind ('\n', closeAt) + 1;
    const auto afterClose = text.find ('\n', closeAt) + 1;
    const auto openLineStart = text.rfind ('\n', openAt) + 1;

    return { text.substr (openLineStart, afterOpen - openLineStart),
             text.substr (afterOpen, lineStart - afterOpen),
             text.substr (lineStart, afterClose - lineStart) };
}

/** The writer's text for the empty lists: the head, each empty section's line, the end. */
struct Skeleton
{
    std::string head, tail;
    // The head around the root's tag name, where its record of the merged changes goes.
    std::string headToRoot, headAfterRoot;
    std::string empty[4], open[4], close[4];
};

const Skeleton& skeleton()
{
    static const Skeleton built = []
    {
        Skeleton k;
        const auto text = KWPresetsXml::createTree ({})->toString (juce::XmlElement::TextFormat()).toStdString();
        size_t end = 0;

        for (int i = 0; i < KWPresetsXml::numSections; ++i)
        {
            const auto tag = std::string ("<") + tagOf ((Section) i) + "/>";
            const auto at = text.find (tag);
            const auto lineStart = text.rfind ('\n', at) + 1;

            if (i == 0)
                k.head = text.substr (0, lineStart);

            end = text.find ('\n', at) + 1;
            k.empty[i] = text.substr (lineStart, end - lineStart);

            const auto one = sectionText (tagOf ((Section) i), new juce::XmlElement ("Preset"));
            k.open[i] = one.open;
            k.close[i] = one.close;
        }

        k.tail = text.substr (end);
        const auto root = k.head.find ("<Presets>") + std::strlen ("<Presets");
        k.headToRoot = k.head.substr (0, root);
        k.headAfterRoot = k.head.substr (root);
        return k;
    }();

    return built;
}

} // namespace

void KWPresetsText::rememberPiece (Section section, const std::string& text, const Contents& from, size_t index)
{
    auto entry = std::make_shared<Known>();
    entry->text = text;

    if (section == Section::sessions)
        entry->session = from.sessions[index];
    else if (section == Section::sequencers)
        entry->sequencer = from.sequencers[index];
    else if (section == Section::pads)
        entry->pads = from.pads[index];
    else
        entry->rhythm = from.rhythms[index];

    entry->sequencer.loaded = false;
    const std::string_view key (entry->text);
    known[(int) section][key] = std::move (entry);
}

bool KWPresetsText::readPieces (const juce::MemoryBlock& bytes, Contents& contents, juce::int64& merged)
{
    Contents read;
    juce::int64 record = 0;
    KnownTexts seen[KWPresetsXml::numSections];
    Pieces foundPieces;

    if (! readPiecesInto (bytes, read, record, seen, foundPieces))
        return false;

    for (int index = 0; index < KWPresetsXml::numSections; ++index)
        known[index].swap (seen[index]);

    pieces.swap (foundPieces);
    contents = std::move (read);
    merged = record;
    return true;
}

KWPresetsText::Contents KWPresetsText::salvage (const juce::MemoryBlock& bytes, juce::int64* merged)
{
    Contents read;
    juce::int64 record = 0;
    KnownTexts seen[KWPresetsXml::numSections];
    Pieces found;
    readPiecesInto (bytes, read, record, seen, found);

    // The presets read whole are known by their text from now on, so that reading the same
    // damaged file again (the first merge after a start does) hands out the same bodies.
    for (int index = 0; index < KWPresetsXml::numSections; ++index)
        known[index].insert (seen[index].begin(), seen[index].end());

    if (merged != nullptr)
        *merged = record;

    return read;
}

namespace
{
/** The text up to the first section as the writer writes it, with the root's record when it has
    one (decimal digits of a number above 0, exactly as written); position goes past it. False
    for any other text.
*/
bool readHead (std::string_view text, size_t& position, juce::int64& merged)
{
    const auto& k = skeleton();
    const auto at = [&] (size_t from, std::string_view what)
    { return text.compare (from, what.size(), what) == 0; };

    if (! at (0, k.headToRoot))
        return false;

    position = k.headToRoot.size();
    juce::int64 record = 0;

    if (! at (position, k.headAfterRoot))
    {
        const auto tagEnd = text.find ('>', position);
        record = KWPresetsXml::recordIn (text.data(), tagEnd == std::string_view::npos ? text.size() : tagEnd);
        const auto written = KWPresetsXml::recordText (record);

        if (record <= 0 || ! at (position, written))
            return false;

        position += written.size();
    }

    if (! at (position, k.headAfterRoot))
        return false;

    position += k.headAfterRoot.size();
    merged = record;
    return true;
}
} // namespace

bool KWPresetsText::readPiecesInto (const juce::MemoryBlock& bytes, Contents& read, juce::int64& merged, KnownTexts* seen, Pieces& foundPieces)
{
    const auto& k = skeleton();
    const std::string_view text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    const std::string_view presetStart ("    <Preset");
    size_t position = 0;

    const auto at = [&] (size_t from, std::string_view what)
    { return text.compare (from, what.size(), what) == 0; };

    if (! readHead (text, position, merged))
        return false;

    for (int index = 0; index < KWPresetsXml::numSections; ++index)
    {
        const auto section = (Section) index;

        if (at (position, k.empty[index]))
        {
            position += k.empty[index].size();
            continue;
        }

        if (! at (position, k.open[index]))
            return false;

        position += k.open[index].size();

        while (! at (position, k.close[index]))
        {
            if (! at (position, presetStart))
                return false;

            // A piece runs to the next line that starts another preset or ends the section.
            auto end = position;

            for (;;)
            {
                const auto lineEnd = text.find ('\n', end);

                if (lineEnd == std::string_view::npos)
                    return false;

                end = lineEnd + 1;

                if (at (end, presetStart) || at (end, k.close[index]))
                    break;
            }

            const auto piece = text.substr (position, end - position);
            auto entry = knownPiece (piece, section);

            if (entry == nullptr)
                return false;

            takePiece (*entry, section, read, foundPieces);
            const std::string_view key (entry->text);
            seen[index][key] = std::move (entry);
            position = end;
        }

        position += k.close[index].size();
    }

    return text.substr (position) == k.tail;
}

std::shared_ptr<KWPresetsText::Known> KWPresetsText::knownPiece (std::string_view piece, Section section) const
{
    if (auto it = known[(int) section].find (piece); it != known[(int) section].end())
        return it->second;

    // New to this object: parsed, and taken only when writing it back gives the same text.
    // JUCE's own decoding of malformed UTF-8 leaves a string its parser reads past the end of.
    // The writer never writes such bytes nor a zero byte: a piece holding them is left to the
    // full read, which cleans the text first.
    const auto pieceText = KWSafeXml::textFromBytes (piece.data(), piece.size());

    if (std::string_view (pieceText.toRawUTF8(), pieceText.getNumBytesAsUTF8()) != piece)
        return nullptr;

    const auto element = KWSafeXml::parse (pieceText, KWSafeXml::maxDepth - KWPresetsXml::levelsAbovePreset);

    if (element == nullptr || ! element->hasTagName ("Preset"))
        return nullptr;

    juce::XmlElement root ("Presets");
    root.createNewChildElement (tagOf (section))->addChildElement (new juce::XmlElement (*element));
    bool changed = false;
    auto one = KWPresetsXml::readTree (root, &changed);

    if (changed || sectionText (tagOf (section), new juce::XmlElement (*element)).piece != piece)
        return nullptr;

    auto entry = std::make_shared<Known>();
    entry->text = std::string (piece);

    if (section == Section::sessions && one.sessions.size() == 1)
        entry->session = one.sessions[0];
    else if (section == Section::sequencers && one.sequencers.size() == 1)
        entry->sequencer = one.sequencers[0];
    else if (section == Section::pads && one.pads.size() == 1)
        entry->pads = one.pads[0];
    else if (section == Section::rhythms && one.rhythms.size() == 1)
        entry->rhythm = one.rhythms[0];
    else
        return nullptr;

    return entry;
}

void KWPresetsText::takePiece (const Known& entry, Section section, Contents& read, Pieces& foundPieces)
{
    if (section == Section::sessions)
        read.sessions.push_back (entry.session);
    else if (section == Section::sequencers)
        read.sequencers.push_back (entry.sequencer);
    else if (section == Section::pads)
        read.pads.push_back (entry.pads);
    else
        read.rhythms.push_back (entry.rhythm);

    // The next write takes the same piece of text for this preset.
    const auto& body = section == Section::sessions ? entry.session.data : (section == Section::sequencers ? entry.sequencer.data : entry.pads.data);

    if (section != Section::rhythms && body != nullptr)
    {
        const auto& name = section == Section::sessions ? entry.session.name : (section == Section::sequencers ? entry.sequencer.name : entry.pads.name);
        foundPieces[PieceKey { body.get(), name, section == Section::sequencers ? (int) entry.sequencer.padIndex : 0 }] = { body, entry.text };
    }
}

std::string KWPresetsText::createText (const Contents& contents, juce::int64 merged)
{
    const auto& k = skeleton();
    std::string text;
    // Grown once: appending piece by piece to a text of megabytes would copy it again and again.
    text.reserve (lastTextSize + lastTextSize / 8 + 4096);
    text += k.headToRoot + KWPresetsXml::recordText (merged) + k.headAfterRoot;
    Pieces used;

    // A preset's piece is made once and kept while the file holds that preset.
    const auto pieceOf = [&] (const std::shared_ptr<juce::XmlElement>& body, const juce::String& name, int padIndex, const char* section, auto make) -> const std::string&
    {
        const PieceKey key { body.get(), name, padIndex };

        if (auto it = used.find (key); it != used.end())
            return it->second.text;

        auto& piece = used[key];

        if (auto old = pieces.find (key); old != pieces.end() && body != nullptr && old->second.body == body)
            piece = std::move (old->second);
        else
            piece = { body, sectionText (section, make()).piece };

        return piece.text;
    };

    const auto section = [&] (Section which, const auto& list, auto textOf)
    {
        const auto index = (size_t) which;

        if (list.empty())
        {
            text += k.empty[index];
            return;
        }

        text += k.open[index];

        for (size_t i = 0; i < list.size(); ++i)
        {
            const std::string piece = textOf (list[i]);
            text += piece;
            rememberPiece (which, piece, contents, i);
        }

        text += k.close[index];
    };

    for (auto& texts : known)
        texts.clear();

    section (Section::sessions, contents.sessions, [&] (const KWSessionPreset& p) -> const std::string&
             { return pieceOf (p.data, p.name, 0, tagOf (Section::sessions), [&]
                               { return KWPresetsXml::presetElement (p); }); });
    section (Section::sequencers, contents.sequencers, [&] (const KWSequencerPreset& p) -> const std::string&
             { return pieceOf (p.data, p.name, p.padIndex, tagOf (Section::sequencers), [&]
                               { return KWPresetsXml::presetElement (p); }); });
    section (Section::pads, contents.pads, [&] (const KWPadsPreset& p) -> const std::string&
             { return pieceOf (p.data, p.name, 0, tagOf (Section::pads), [&]
                               { return KWPresetsXml::presetElement (p); }); });
    section (Section::rhythms, contents.rhythms, [&] (const KWRhythmicPreset& r)
             { return sectionText (tagOf (Section::rhythms), KWPresetsXml::presetElement (r)).piece; });

    text += k.tail;

    // A body-less preset has no identity to be found by again.
    used.erase (PieceKey { nullptr, {}, 0 });
    pieces.swap (used);
    lastTextSize = text.size();
    return text;
}

namespace
{
int slotOf (const KWSequencerPreset& preset) { return preset.padIndex; }
template <typename Preset>
int slotOf (const Preset&)
{
    return 0;
}
} // namespace

void KWPresetsText::adoptBodies (Contents& lists, const Contents& adopted)
{
    std::unordered_map<const juce::XmlElement*, std::shared_ptr<juce::XmlElement>> moved;

    const auto follow = [this, &moved] (auto& kept, const auto& taken)
    {
        if (kept.size() != taken.size())
            return;

        for (size_t i = 0; i < kept.size(); ++i)
        {
            auto& mine = kept[i];
            const auto& theirs = taken[i];

            if (mine.data == theirs.data || mine.name != theirs.name || mine.data == nullptr || theirs.data == nullptr)
                continue;

            const auto padIndex = slotOf (mine);

            if (auto it = pieces.find (PieceKey { mine.data.get(), mine.name, padIndex }); it != pieces.end())
            {
                auto piece = std::move (it->second);
                pieces.erase (it);
                piece.body = theirs.data;
                pieces[PieceKey { theirs.data.get(), mine.name, padIndex }] = std::move (piece);
            }

            moved[mine.data.get()] = theirs.data;
            mine.data = theirs.data;
        }
    };

    follow (lists.sessions, adopted.sessions);
    follow (lists.sequencers, adopted.sequencers);
    follow (lists.pads, adopted.pads);

    // The presets known by their text follow too, so that a file another instance wrote since
    // hands out the same bodies.
    for (auto& texts : known)
    {
        for (auto& [text, entry] : texts)
        {
            for (auto* data : { &entry->session.data, &entry->sequencer.data, &entry->pads.data })
                if (auto it = moved.find (data->get()); *data != nullptr && it != moved.end())
                    *data = it->second;
        }
    }
}
