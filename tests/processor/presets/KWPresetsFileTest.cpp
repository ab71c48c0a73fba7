/*
 * Runs KWPresetsFile against real files in a temporary home folder and checks that no preset is
 * lost, whatever happens to the file. Most tests pass a change to update, which applies it to the
 * lists the file holds at that moment, and then compare what read gives through the same object or
 * a fresh one. Damage is planted by writing straight to the file. Failures come from child
 * processes, a scoped read failure, a lock holder and two hooks that run in the middle of a merge.
 * The hooks are set through static functions, so a test that sets one must clear it before it
 * ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <string>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/KWAtomicFile.h"
#include "core/KWFileBackup.h"
#include "core/KWSafeXml.h"
#include "helpers/ChildProcess.h"
#include "helpers/PresetsFolder.h"
#include "helpers/PresetsLockHolder.h"
#include "helpers/ReplacingAll.h"
#include "helpers/ScopedReadFailure.h"
#include "helpers/ScopedTempHome.h"
#include "processor/presets/KWPresetsFile.h"
#include "processor/presets/KWPresetsJournalCodec.h"
#include "processor/presets/KWPresetsLock.h"
#include "processor/presets/KWPresetsXml.h"

namespace KWPresetsFileTests
{
// Makes a new element at each call, so two presets built from the same values are equal in content
// but never the same object. The tests that delete or change a preset rely on this to show that
// the file's copy is found by content.
std::shared_ptr<juce::XmlElement> body (const char* tag, const char* attribute, int value)
{
    auto element = std::make_shared<juce::XmlElement> (tag);
    element->setAttribute (attribute, value);
    return element;
}

KWSessionPreset session (const char* name, int value) { return { name, body ("SessionPreset", "bpm", value) }; }

// A step is a pair of its first position and its length. Being a set, the steps are kept in order
// and equal pairs collapse into one.
KWRhythmicPreset rhythm (const char* name, std::uint8_t count, std::set<KWRhythmicPreset::Step> steps)
{
    return { name, count, std::move (steps) };
}

// One or two presets of each kind, chosen to cover what the format has to carry: a body with a
// child element, a sequencer preset with a slot and one without, and a rhythm, which has steps in
// place of a body.
KWPresetsFile::Contents sampleContents()
{
    KWPresetsFile::Contents c;
    c.sessions.push_back (session ("Session one", 120));

    auto sequencerBody = body ("SequencerPreset", "steps", 16);
    sequencerBody->createNewChildElement ("zadurOzazidState")->setAttribute ("chordsCount", 0);
    // Marked as loaded on purpose, to show further down that this flag does not come back from the
    // file.
    c.sequencers.push_back ({ true, 3, "On slot 4", sequencerBody });
    c.sequencers.push_back ({ false, KWSequencerPreset::noPad, "No slot", body ("SequencerPreset", "steps", 8) });

    c.pads.push_back ({ "Pads", body ("PadPreset", "lockPadsToTempo", 0) });
    c.rhythms.push_back (rhythm ("Two halves", 8, { { 0, 4 }, { 4, 4 } }));
    return c;
}

// Lists the names with their kind, always in the order sessions, sequencers, pads, rhythms, and in
// list order within each kind. Bodies are not compared, so a test that depends on them checks them
// separately.
juce::StringArray names (const KWPresetsFile::Contents& c)
{
    juce::StringArray result;

    for (const auto& p : c.sessions)
        result.add ("session:" + p.name);
    for (const auto& p : c.sequencers)
        result.add ("sequencer:" + p.name);
    for (const auto& p : c.pads)
        result.add ("pads:" + p.name);
    for (const auto& p : c.rhythms)
        result.add ("rhythm:" + p.name);

    return result;
}

TEST (PresetsFile, LivesInTheApplicationDataFolderUnderTheMakerAndProduct)
{
    ScopedTempHome home;
    EXPECT_EQ (KWPresetsFile::getDefaultFile(),
               home.appDataFolder().getChildFile ("Kestrelwave").getChildFile ("Tonewisp").getChildFile ("presets.xml"));
}

// Pins the exact bytes of an empty library: a section is written even when its list is empty.
TEST (PresetsFile, EmptyListsWriteTheRootAndFourEmptySectionsWithCrLfLineEnds)
{
    ScopedTempHome home;
    KWPresetsFile file;
    ASSERT_TRUE (file.update (replacingAll ({})));

    EXPECT_EQ (file.getFile().loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Presets>\r\n  <SessionPresets/>\r\n"
               "  <SequencerPresets/>\r\n  <PadPresets/>\r\n  <RhythmicPresets/>\r\n</Presets>\r\n");
    // Neither a temporary file nor a backup may stay behind after a plain write.
    EXPECT_EQ (filesBesidePresets (file.getFile()), juce::StringArray());
}

TEST (PresetsFile, EveryKindOfPresetSurvivesAWriteAndARead)
{
    ScopedTempHome home;
    KWPresetsFile file;
    ASSERT_TRUE (file.update (replacingAll (sampleContents())));

    const auto text = file.getFile().loadFileAsString();
    // Having no slot is written out as the number 16, the value of noPad, rather than by leaving
    // the attribute out.
    EXPECT_TRUE (text.contains ("<Preset padIndex=\"16\" name=\"No slot\">"));
    // Steps are flattened into one attribute as first and length in turn, so { 0, 4 } and { 4, 4 }
    // become 0;4;4;4.
    EXPECT_TRUE (text.contains ("<Preset name=\"Two halves\" steps_count=\"8\" steps=\"0;4;4;4\"/>"));
    // With every CR LF pair taken out, a line feed that is left would be one written without its
    // carriage return.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));

    const auto read = file.read();
    EXPECT_EQ (names (read), names (sampleContents()));
    ASSERT_EQ (read.sequencers.size(), 2u);
    EXPECT_FALSE (read.sequencers[0].loaded);
    EXPECT_EQ (read.sequencers[0].padIndex, 3);
    EXPECT_EQ (read.sequencers[1].padIndex, KWSequencerPreset::noPad);
    // The false makes the order of the attributes count as well, so the body must come back
    // exactly as it was written.
    EXPECT_TRUE (read.sequencers[0].data->isEquivalentTo (sampleContents().sequencers[0].data.get(), false));
    EXPECT_EQ (read.sessions[0].data->getIntAttribute ("bpm"), 120);
    EXPECT_TRUE (read.pads[0].data->hasTagName ("PadPreset"));
    EXPECT_EQ (read.rhythms[0].stepsCount, 8);
    EXPECT_EQ (read.rhythms[0].steps, (std::set<KWRhythmicPreset::Step> { { 0, 4 }, { 4, 4 } }));
}

TEST (PresetsFile, LongLinesAreWrappedAtSixtyColumns)
{
    ScopedTempHome home;
    KWPresetsFile::Contents c;
    auto sessionBody = std::make_shared<juce::XmlElement> ("SessionPreset");

    // Twelve attributes are more than fit in 60 columns, so the tag has to be broken over several
    // lines.
    for (int i = 0; i < 12; ++i)
        sessionBody->setAttribute ("attribute" + juce::String (i), i);

    c.sessions.push_back ({ "Wide", sessionBody });
    KWPresetsFile file;
    ASSERT_TRUE (file.update (replacingAll (c)));

    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    const auto text = file.getFile().loadFileAsString();
    EXPECT_EQ (text, KWPresetsXml::createTree (c)->toString (format));
    // Guards the comparison above: if nothing had been wrapped, both formats could give the same
    // text and the test would prove nothing about wrapping.
    EXPECT_NE (text, KWPresetsXml::createTree (c)->toString (format.withoutHeader().singleLine()));
    // The break falls after attribute4, and the next line starts under the first attribute: 6
    // columns of indent for the third level down, plus 15 for the tag name with its bracket and
    // space.
    EXPECT_TRUE (text.contains ("\"4\"\r\n                     attribute5"));

    EXPECT_TRUE (file.read().sessions[0].data->isEquivalentTo (sessionBody.get(), false));
}

// Attributes absent from a hand-made file must give usable presets rather than drop them: an empty
// name, no slot, and 32 steps for a rhythm. The pads section is missing altogether and reads as an
// empty list.
TEST (PresetsFile, MissingAttributesReadAsTheirDefaults)
{
    ScopedTempHome home;
    KWPresetsFile file;
    file.getFile().getParentDirectory().createDirectory();
    file.getFile().replaceWithText (R"(<Presets>
        <SessionPresets><Preset><SessionPreset/></Preset></SessionPresets>
        <SequencerPresets><Preset><SequencerPreset/></Preset></SequencerPresets>
        <RhythmicPresets><Preset/></RhythmicPresets>
        </Presets>)");

    const auto read = file.read();
    ASSERT_EQ (read.sessions.size(), 1u);
    EXPECT_EQ (read.sessions[0].name, "");
    ASSERT_EQ (read.sequencers.size(), 1u);
    EXPECT_EQ (read.sequencers[0].padIndex, KWSequencerPreset::noPad);
    EXPECT_FALSE (read.sequencers[0].hasPad());
    EXPECT_TRUE (read.pads.empty());
    ASSERT_EQ (read.rhythms.size(), 1u);
    EXPECT_EQ (read.rhythms[0].stepsCount, 32);
    EXPECT_TRUE (read.rhythms[0].steps.empty());
}

// Reads files with one fault each and checks that only the damaged part is lost. Each case then
// saves a new preset over the file, to show that what was read also survives the rewrite.
TEST (PresetsFile, MalformedFilesLoadWithoutLosingThePresetsAlreadyThere)
{
    struct Case
    {
        const char* name;
        const char* text;
        std::vector<const char*> expected; // names read, in order
    };

    // A preset is dropped when its body is missing, of the wrong kind or cut off, while its
    // neighbours are kept. Unknown elements and text are skipped, and the name of the root does
    // not matter for reading. Numbers out of range never cost a preset, only their own value.
    const Case cases[] = {
        { "preset without body", R"(<Presets><SessionPresets><Preset name="empty"/><Preset name="keep"><SessionPreset/></Preset></SessionPresets></Presets>)", { "session:keep" } },
        { "body of the wrong kind", R"(<Presets><PadPresets><Preset name="wrong"><SessionPreset/></Preset></PadPresets>)"
                                    "<SessionPresets><Preset name=\"keep\"><SessionPreset/></Preset></SessionPresets></Presets>",
          { "session:keep" } },
        { "other children skipped", R"(<Presets><SessionPresets><Junk/><Preset name="keep"><SessionPreset/></Preset>text</SessionPresets><Extra/></Presets>)", { "session:keep" } },
        { "sections missing", R"(<Presets/>)", {} },
        { "another root", R"(<Other><SessionPresets><Preset name="keep"><SessionPreset/></Preset></SessionPresets></Other>)", { "session:keep" } },
        { "truncated", R"(<Presets><SessionPresets><Preset name="keep"><SessionPre)", {} },
        { "not xml", "\x01\x02 garbage \xff", {} },
        { "only white space", "  \r\n ", {} },
        { "sequencer slots out of range", R"(<Presets><SequencerPresets><Preset padIndex="-5" name="neg"><SequencerPreset/></Preset><Preset padIndex="99" name="big"><SequencerPreset/></Preset><Preset padIndex="x" name="text"><SequencerPreset/></Preset></SequencerPresets></Presets>)", { "sequencer:neg", "sequencer:big", "sequencer:text" } },
        { "rhythm steps damaged", R"(<Presets><RhythmicPresets><Preset name="odd" steps="1;2;3"/><Preset name="far" steps_count="0" steps="300;4;-1;2;60;10"/><Preset name="junk" steps_count="-1" steps="a;b;;"/></RhythmicPresets></Presets>)", { "rhythm:odd", "rhythm:far", "rhythm:junk" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedTempHome home;
        KWPresetsFile file;
        file.getFile().getParentDirectory().createDirectory();
        file.getFile().replaceWithText (c.text);

        const auto read = file.read();
        juce::StringArray expected;
        for (auto* n : c.expected)
            expected.add (n);
        EXPECT_EQ (names (read), expected);

        // The slots -5, 99 and "x" may end up as no slot or as a real one, but never as a number
        // that later code would use as an index out of range.
        for (const auto& p : read.sequencers)
            EXPECT_TRUE (p.padIndex == 16 || p.hasPad());

        for (const auto& r : read.rhythms)
        {
            // A rhythm that has steps must have between 1 and 64 of them to divide into. One
            // without steps may keep a count of zero, so it is let through here.
            EXPECT_TRUE (r.steps.empty() || (r.stepsCount >= 1 && r.stepsCount <= 64));

            for (auto [first, length] : r.steps)
                EXPECT_LE (first + length, 64);
        }

        // A later save by this instance keeps everything that was read.
        ASSERT_TRUE (file.update (KWPresetsChanges::addRhythm (rhythm ("new", 4, { { 0, 0 } }))));
        // Rhythms come last in names, so the added one belongs at the end whatever the case held.
        expected.add ("rhythm:new");
        EXPECT_EQ (names (file.read()), expected);
    }
}

// Gives the exact repairs for damaged step lists, where the test before only checks that the
// results are in range.
TEST (PresetsFile, DamagedRhythmStepsAreRepaired)
{
    auto parse = [] (const char* xml)
    { return KWPresetsXml::readRhythm (*juce::parseXML (xml)); };

    // The 3 has no length to go with it, so only the complete pair is kept.
    EXPECT_EQ (parse (R"(<Preset steps="1;2;3"/>)").steps, (std::set<KWRhythmicPreset::Step> { { 1, 2 } }));
    // Three repairs at once: 300 wraps round at 256 and becomes 44, the pair that starts at -1 is
    // dropped, and 60 with length 10 is shortened to 4 so that it ends at 64.
    EXPECT_EQ (parse (R"(<Preset steps="300;4;-1;2;60;10"/>)").steps, (std::set<KWRhythmicPreset::Step> { { 44, 4 }, { 60, 4 } }));
    // A count of zero is replaced by the default of 32 only when there are steps that need it.
    // Without steps, as in the next check, zero is a valid empty rhythm and stays.
    EXPECT_EQ (parse (R"(<Preset steps_count="0" steps="0;0"/>)").stepsCount, 32);
    EXPECT_EQ (parse (R"(<Preset steps_count="0"/>)").stepsCount, 0);
    EXPECT_EQ (parse (R"(<Preset steps_count="16" steps="0;4;0;4"/>)").steps.size(), 1u);
}

// A presets file must not be able to pull the text of another file into a preset's name.
TEST (PresetsFile, ExternalDocumentTypeIsNeverFollowed)
{
    ScopedTempHome home;
    KWPresetsFile file;
    file.getFile().getParentDirectory().createDirectory();
    // The file really exists and defines the entity used in the name below, so a parser that
    // followed the reference would produce the text and be caught.
    const auto secret = file.getFile().getSiblingFile ("secret.dtd");
    secret.replaceWithText ("<!ENTITY leak \"SECRET-TEXT\">");
    file.getFile().replaceWithText ("<?xml version=\"1.0\"?>\n<!DOCTYPE Presets SYSTEM \"secret.dtd\">\n"
                                    "<Presets><SessionPresets><Preset name=\"a&leak;b\"><SessionPreset/></Preset>"
                                    "</SessionPresets></Presets>");

    // Refusing the whole document also passes, since there is then no name to look at.
    for (const auto& p : file.read().sessions)
        EXPECT_FALSE (p.name.contains ("SECRET"));
}

TEST (PresetsFile, TwoWritersSavingInTurnKeepBothPresets)
{
    ScopedTempHome home;
    KWPresetsFile first, second; // two instances, each with what it read at start
    first.update (replacingAll ({}));
    // Both objects read before either saves, so what the second knows is out of date when it
    // writes. Its update has to start from the file as it is then, or the first one's preset would
    // vanish.
    const auto readByFirst = first.read();
    const auto readBySecond = second.read();
    juce::ignoreUnused (readByFirst, readBySecond);

    ASSERT_TRUE (first.update (KWPresetsChanges::addSession (session ("From first", 1))));
    KWPresetsFile::Contents merged;
    // The lists handed back are the merged ones, so the caller learns of the other writer's preset
    // without reading again.
    ASSERT_TRUE (second.update (KWPresetsChanges::addSession (session ("From second", 2)), &merged));

    EXPECT_EQ (names (merged), juce::StringArray ({ "session:From first", "session:From second" }));
    EXPECT_EQ (names (first.read()), names (merged));

    // A delete finds the file's copy of the preset by name and body.
    ASSERT_TRUE (second.update (KWPresetsChanges::removeSession (session ("From first", 1))));
    ASSERT_TRUE (first.update (KWPresetsChanges::addRhythm (rhythm ("Beat", 16, { { 0, 0 }, { 8, 0 } }))));
    EXPECT_EQ (names (first.read()), juce::StringArray ({ "session:From second", "rhythm:Beat" }));
}

// Each change carries a preset and not a position, because positions shift as earlier changes are
// written. All seven changes here are made from lists held since before the first of them.
TEST (PresetsFile, ChangesFindTheFilesCopyOfAPreset)
{
    ScopedTempHome home;
    KWPresetsFile file;
    auto contents = sampleContents();
    // Shares its name with the first session, so the removal below must go by the body too: 121
    // goes and 120 stays.
    contents.sessions.push_back (session ("Session one", 121)); // same name, other body
    ASSERT_TRUE (file.update (replacingAll (contents)));
    const auto held = file.read();

    ASSERT_TRUE (file.update (KWPresetsChanges::removeSession (contents.sessions[1])));
    // Done while the preset is still second in the file. After the removal of the first sequencer
    // preset it is found at index 0, with its new slot.
    ASSERT_TRUE (file.update (KWPresetsChanges::setSequencerPadIndex (held.sequencers[1], 5)));
    ASSERT_TRUE (file.update (KWPresetsChanges::removeRhythm (held.rhythms[0])));
    ASSERT_TRUE (file.update (KWPresetsChanges::removePads (held.pads[0])));
    ASSERT_TRUE (file.update (KWPresetsChanges::removeSequencer (held.sequencers[0])));
    ASSERT_TRUE (file.update (KWPresetsChanges::addPads ({ "New pads", body ("PadPreset", "lockPadsToTempo", 1) })));
    ASSERT_TRUE (file.update (KWPresetsChanges::addSequencer ({ false, 0, "New seq", body ("SequencerPreset", "steps", 4) })));

    const auto after = file.read();
    ASSERT_EQ (after.sessions.size(), 1u);
    EXPECT_EQ (after.sessions[0].data->getIntAttribute ("bpm"), 120);
    EXPECT_EQ (names (after), juce::StringArray ({ "session:Session one", "sequencer:No slot", "sequencer:New seq", "pads:New pads" }));
    EXPECT_EQ (after.sequencers[0].padIndex, 5);
    EXPECT_EQ (after.sequencers[1].padIndex, 0);
}

// Saving over a file that gave no presets would destroy whatever it held, so its text is first
// copied beside it. The second case is well-formed XML, which shows that parsing alone is not
// enough: the root must also be the expected one.
TEST (PresetsFile, UnparseableFileIsKeptAsideBeforeItIsRewritten)
{
    struct Case
    {
        const char* name;
        const char* text;
    };

    const Case cases[] = {
        { "truncated", "<Presets><SessionPresets><Preset name=\"lost" },
        { "another document", "<Song tempo=\"120\"/>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedTempHome home;
        KWPresetsFile file;
        file.getFile().getParentDirectory().createDirectory();
        file.getFile().replaceWithText (c.text);

        ASSERT_TRUE (file.update (KWPresetsChanges::addSession (session ("New", 1))));

        const auto backup = file.getFile().getSiblingFile ("presets.xml.bak");
        EXPECT_EQ (backup.loadFileAsString(), c.text);
        EXPECT_EQ (names (file.read()), juce::StringArray ({ "session:New" }));

        // Once the file is sound again, later writes leave the copy alone.
        ASSERT_TRUE (file.update (replacingAll (file.read())));
        EXPECT_EQ (backup.loadFileAsString(), c.text);
        // Exactly one copy: the second write found a sound file and made no other.
        EXPECT_EQ (filesBesidePresets (file.getFile()), juce::StringArray ("presets.xml.bak"));
    }
}

juce::StringArray sessionsIn (const KWPresetsFile::Contents& c)
{
    juce::StringArray result;
    for (const auto& p : c.sessions)
        result.add (p.name);
    return result;
}

// The file this object wrote last is cut short or replaced, by another process, by one that does
// not parse: the next update starts from what this object knew of it, with whatever the damaged
// copy still holds whole (here "x", which another instance saved after this one's last write),
// never from an empty library, and keeps the damaged copy aside byte for byte.
TEST (PresetsFile, AFileDamagedSinceThisObjectWroteItCostsNothingItKnew)
{
    struct Case
    {
        const char* name;
        /** The damaged bytes, from the file's text. */
        std::function<std::string (const std::string&)> damage;
        // Whether the damaged bytes still hold "x" in a form the reader accepts. If not, it is
        // left only in the copy kept aside.
        bool keepsX;
    };

    // Well-formed, but nested far deeper than the reader accepts, so it is refused as a whole.
    const auto deep = [] (const std::string&)
    { return std::string ("<Presets>") + juce::String::repeatedString ("<a>", 50000).toStdString() + "</Presets>"; };
    // The first cut falls after the sessions section has ended, so "x" is still complete. Half the
    // text ends before "x" does. In the last case all the presets are there, but a document with a
    // type declaration is refused outright, so nothing is salvaged from it.
    const Case cases[] = {
        { "cut after the other instance's preset", [] (const std::string& text)
          { return text.substr (0, text.find ("<PadPresets")); },
          true },
        { "cut to half", [] (const std::string& text)
          { return text.substr (0, text.size() / 2); },
          false },
        { "nested 50,000 deep", deep, false },
        { "with a DTD", [] (const std::string& text)
          { return "<!DOCTYPE Presets [<!ENTITY e \"lol\">]>" + text.substr (text.find ("<Presets")); },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedTempHome home;
        KWPresetsFile mine, other;

        for (const auto* name : { "p1", "p2", "p3" })
            ASSERT_TRUE (mine.update (KWPresetsChanges::addSession (session (name, 1))));

        // Saved through the other object, so the first one's memory of the file ends at "p3".
        ASSERT_TRUE (other.update (KWPresetsChanges::addSession (session ("x", 2))));
        const auto damaged = c.damage (mine.getFile().loadFileAsString().toStdString());
        ASSERT_TRUE (mine.getFile().replaceWithData (damaged.data(), damaged.size()));

        ASSERT_TRUE (mine.update (KWPresetsChanges::addSession (session ("p4", 1))));
        // The lists known before come first, then what was salvaged, then the new change. With "x"
        // salvaged this gives p1, p2, p3, x, p4.
        EXPECT_EQ (sessionsIn (mine.read()), juce::StringArray (c.keepsX ? juce::StringArray ({ "p1", "p2", "p3", "x", "p4" }) : juce::StringArray ({ "p1", "p2", "p3", "p4" })));
        EXPECT_EQ (mine.getFile().getSiblingFile ("presets.xml.bak").loadFileAsString().toStdString(), damaged);
    }
}

// An object that never read the file: a file cut short shows the presets before the cut, and is
// kept aside at once (before any write) and left where it is.
TEST (PresetsFile, AFileCutShortIsKeptAsideWhenReadAndShowsThePresetsBeforeTheCut)
{
    ScopedTempHome home;
    KWPresetsFile writer;
    for (const auto* name : { "a", "b", "c", "d" })
        ASSERT_TRUE (writer.update (KWPresetsChanges::addSession (session (name, 1))));

    const auto text = writer.getFile().loadFileAsString();
    // Cuts in the middle of the start tag of "d", leaving three complete presets and a fourth with
    // no readable name.
    const auto cut = text.upToFirstOccurrenceOf ("<Preset name=\"d\"", false, false) + "<Preset na";
    // The null line ending turns off the conversion that replaceWithText does by default, so the
    // file holds exactly the text that the copy is compared with later.
    ASSERT_TRUE (writer.getFile().replaceWithText (cut, false, false, nullptr));

    KWPresetsFile reader;
    juce::String unreadable;
    KWPresetsFile::Kept kept;
    const auto shown = reader.readAndKeep (&unreadable, &kept);
    EXPECT_EQ (sessionsIn (shown), juce::StringArray ({ "a", "b", "c" }));
    EXPECT_EQ (sessionsIn (reader.read()), juce::StringArray ({ "a", "b", "c" }));
    // A damaged file is not an unreadable one: its bytes could be read, so this stays empty and
    // the copy is reported through kept.
    EXPECT_EQ (unreadable, juce::String());
    EXPECT_EQ (kept.name, "presets.xml.bak");
    EXPECT_EQ (kept.error, juce::String());
    EXPECT_EQ (writer.getFile().getSiblingFile (kept.name).loadFileAsString(), cut);
    EXPECT_EQ (writer.getFile().loadFileAsString(), cut) << "left as it is until a write";

    // The write reads the cut file again: the presets it still holds come back with the bodies
    // read before, so the lists showing them need not compare them.
    KWPresetsFile::Contents merged;
    ASSERT_TRUE (reader.update (KWPresetsChanges::addSession (session ("e", 1)), &merged));
    ASSERT_EQ (sessionsIn (merged), juce::StringArray ({ "a", "b", "c", "e" }));

    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (merged.sessions[i].data, shown.sessions[i].data) << merged.sessions[i].name;

    // A file the writer wrote is never kept aside.
    EXPECT_EQ (sessionsIn (KWPresetsFile().readAndKeep (nullptr, &kept)), juce::StringArray ({ "a", "b", "c", "e" }));
    // The same variable still held the name of the first copy, so this also shows that a read
    // which keeps nothing aside clears it.
    EXPECT_EQ (kept.name, juce::String());
}

// A preset that a journal's change may hold is never so deep that the file which comes to hold it
// is refused at the next read: the change and the file are bounded alike.
TEST (PresetsFile, ThePresetsAJournalTakesNeverMakeTheFileTooDeepToRead)
{
    ScopedTempHome home;
    int taken = 0, refused = 0;

    // Runs from below the depth limit to above it. In the file the body sits inside three more
    // elements, the root, the section and the preset, so a body just within the limit on its own
    // would push the file beyond it.
    for (int levels = KWSafeXml::maxDepth - 6; levels <= KWSafeXml::maxDepth + 2; ++levels)
    {
        SCOPED_TRACE (levels);
        auto preset = session ("Deep", 1);
        auto* inner = preset.data.get();

        // Starts at 1 because the body itself is the first level.
        for (int i = 1; i < levels; ++i)
            inner = inner->createNewChildElement ("e");

        const auto bytes = KWPresetsJournalCodec::encode (KWPresetsChanges::entry (KWPresetsJournal::Entry::Operation::add, preset));
        // Goes through bytes as a journal would. A preset that is too deep gives no entries, which
        // is how a refusal shows here.
        const auto entries = KWPresetsJournalCodec::decode (bytes.getData(), bytes.getSize());

        if (entries.empty())
        {
            ++refused;
            continue;
        }

        ++taken;
        KWPresetsFile writer;
        ASSERT_TRUE (writer.update (replacingAll ({})));
        ASSERT_TRUE (writer.update (KWPresetsChanges::changeFor (entries.front())));

        // Read again as a new instance reads it, and in whole as any other reader would.
        EXPECT_EQ (names (KWPresetsFile().read()), juce::StringArray ({ "session:Deep" }));
        EXPECT_NE (KWSafeXml::parse (KWPresetsFile::getDefaultFile().loadFileAsString()), nullptr);
    }

    // If either count were zero, the range above would lie wholly on one side of the limit and the
    // test would say nothing about it.
    EXPECT_GT (taken, 0);
    EXPECT_GT (refused, 0);
}

// A folder at the file's path reads as an empty library, but no save may remove or replace it, not
// even one that replaces all the lists.
TEST (PresetsFile, AFolderInPlaceOfTheFileIsLeftAlone)
{
    ScopedTempHome home;
    KWPresetsFile file;
    ASSERT_TRUE (file.getFile().createDirectory());

    EXPECT_TRUE (names (file.read()).isEmpty());
    EXPECT_FALSE (file.update (replacingAll (sampleContents())));
    EXPECT_FALSE (file.update (KWPresetsChanges::addSession (session ("x", 1))));
    EXPECT_TRUE (file.getFile().isDirectory());
}

// A fifo (or a device) in place of the file would block every instance that loads it, while it
// holds both locks: it is never waited on, read or replaced, and the failure names the file.
TEST (PresetsFile, AFifoOrADeviceInPlaceOfTheFileIsNeverWaitedForReadOrReplaced)
{
    struct Case
    {
        const char* name;
        std::function<bool (const juce::File&)> plant;
    };
    const Case cases[] = {
        { "fifo", [] (const juce::File& f)
          { return f.getParentDirectory().createDirectory().wasOk() && ::mkfifo (f.getFullPathName().toRawUTF8(), 0644) == 0; } },
        { "link to /dev/zero", [] (const juce::File& f)
          { return f.getParentDirectory().createDirectory().wasOk() && juce::File ("/dev/zero").createSymbolicLink (f, true); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedTempHome home;
        const KWPresetsFile file;
        ASSERT_TRUE (c.plant (file.getFile()));

        // Runs on a thread of its own, so that a call which blocks on the planted file can be
        // noticed instead of hanging the test.
        auto tries = std::async (std::launch::async, [&]
                                 {
            juce::String unreadable;
            const auto read = file.readAndKeep (&unreadable);
            return std::make_tuple (read.sessions.size(), unreadable, file.update (KWPresetsChanges::addSession (session ("x", 1)))); });

        // The future of std::async waits for its task when it is destroyed, so failing without
        // first freeing the reader would hang here. Opening the fifo for writing and closing it
        // again lets a blocked reader go on and meet the end of the data. It is done several times
        // because the task opens the file more than once.
        if (tries.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        {
            // Let the blocked reader go before failing, so that the test can end.
            for (int i = 0; i < 4; ++i)
                ::close (::open (file.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK));

            tries.wait();
            FAIL() << "waited on the planted file";
        }

        const auto [sessions, unreadable, outcome] = tries.get();
        EXPECT_EQ (sessions, 0u);
        EXPECT_TRUE (unreadable.contains ("\"presets.xml\"") && unreadable.contains ("not a regular file")) << unreadable;
        EXPECT_FALSE (outcome);
        // This code tells the caller that the file itself is at fault, as opposed to a busy lock
        // that is worth another try.
        EXPECT_EQ ((int) outcome.status.code, (int) KWPresetsStatus::Code::fileUnreadable);
        EXPECT_EQ (outcome.status.fileName, "presets.xml");
        EXPECT_TRUE (outcome.error.contains ("\"presets.xml\"") && outcome.error.contains ("not a regular file")) << outcome.error;

        struct stat info;
        // lstat looks at the link itself. stat would follow it to the device and could not tell
        // whether the link had been replaced.
        ASSERT_EQ (::lstat (file.getFile().getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (S_ISFIFO (info.st_mode), juce::String (c.name) == "fifo") << "left as it was";
        EXPECT_EQ (S_ISLNK (info.st_mode), juce::String (c.name) != "fifo") << "left as it was";
        EXPECT_TRUE (KWFileBackup::findBackups (file.getFile()).isEmpty());
    }
}

TEST (PresetsFile, AFileThatIsALinkToARegularFileIsReadAndWrittenThroughIt)
{
    ScopedTempHome home;
    const KWPresetsFile file;
    const auto elsewhere = file.getFile().getSiblingFile ("kept elsewhere.xml");
    ASSERT_TRUE (file.getFile().getParentDirectory().createDirectory());
    // Creates an empty regular file for the link to point at.
    ASSERT_TRUE (KWAtomicFile::write (elsewhere, juce::MemoryBlock()));
    ASSERT_TRUE (elsewhere.createSymbolicLink (file.getFile(), true));

    ASSERT_TRUE (file.update (KWPresetsChanges::addSession (session ("first", 1))));
    ASSERT_TRUE (file.update (KWPresetsChanges::addSession (session ("second", 2))));

    // Putting the new file in place by its own name would have replaced the link with a regular
    // file and left the target behind with the old presets.
    EXPECT_TRUE (file.getFile().isSymbolicLink());
    // Reads the target by its real path, which proves that both saves reached it and not only the
    // name of the link.
    EXPECT_EQ (names (KWPresetsFile (elsewhere).read()), juce::StringArray ("session:first", "session:second"));
    EXPECT_EQ (names (file.read()), juce::StringArray ("session:first", "session:second"));
}

// Two holders of the lock: a lock file removed while one instance held it lets a second lock the
// new file there. The first writes nothing under a lock that is no longer the file at its path.
TEST (PresetsFile, AMergeWhoseLockFileWasReplacedWritesNothingAndLosesNothing)
{
    ScopedTempHome home;
    const KWPresetsFile file;
    ASSERT_TRUE (file.update (KWPresetsChanges::addSession (session ("kept", 1))));
    const auto before = file.getFile().loadFileAsString();
    KWPresetsJournal journal (file.getFile());
    // Left in the journal for the update to pick up, so there is something to lose if the merge
    // stops halfway.
    ASSERT_TRUE (journal.append ({ KWPresetsChanges::entry (KWPresetsChanges::Operation::add, session ("waiting", 2)) }));

    std::unique_ptr<KWPresetsLock> second;
    KWPresetsFile::setMergeStepHookForTesting ([&] (KWPresetsFile::MergeStep step)
                                               {
        // Acts at the first claim only, so the second holder is created once and keeps its lock
        // until it is released below.
        if (step == KWPresetsFile::MergeStep::claimed && second == nullptr)
        {
            // Deleting a locked file does not end the lock on it. The update still holds the old
            // file, while the new lock is taken on another file at the same path, so for a moment
            // both are held.
            KWPresetsLock::fileFor (file.getFile()).deleteFile();
            second = std::make_unique<KWPresetsLock> (file.getFile(), 0);
        } });

    const auto outcome = file.update (KWPresetsChanges::addSession (session ("mine", 3)));
    // Cleared before the checks, because a failing assertion returns early and would leave the
    // hook, with its references to local variables, set for later tests.
    KWPresetsFile::setMergeStepHookForTesting (nullptr);

    ASSERT_NE (second, nullptr);
    EXPECT_TRUE (second->isHeld()) << second->getError();
    EXPECT_FALSE (outcome);
    EXPECT_EQ ((int) outcome.status.code, (int) KWPresetsStatus::Code::lockBusy) << "the lock now at the path is held by the second";
    EXPECT_EQ (file.getFile().loadFileAsString(), before);

    second.reset();
    // An update without changes still merges what the journals hold. The waiting preset now
    // arrives, while "mine" does not, because its update reported failure and recorded nothing.
    ASSERT_TRUE (file.update ({}));
    EXPECT_EQ (names (file.read()), juce::StringArray ("session:kept", "session:waiting"));
    EXPECT_FALSE (journal.holdsEntries());
}

// The instruction is followed directly by text inside a section. Both have to be skipped without
// losing the preset after them.
TEST (PresetsFile, HandEditedProcessingInstructionBeforeTextStillReads)
{
    ScopedTempHome home;
    KWPresetsFile file;
    file.getFile().getParentDirectory().createDirectory();
    file.getFile().replaceWithText (R"(<Presets><RhythmicPresets><?edited by hand?>x
        <Preset name="kept" steps_count="8" steps="0;0"/></RhythmicPresets></Presets>)");

    const auto read = file.read();
    ASSERT_EQ (read.rhythms.size(), 1u);
    EXPECT_EQ (read.rhythms[0].name, "kept");
}

//==================================================================================================
KWPresetsFile::Contents manySessions (int count, const juce::String& prefix)
{
    KWPresetsFile::Contents c;

    for (int i = 0; i < count; ++i)
        c.sessions.push_back (session ((prefix + juce::String (i)).toRawUTF8(), i));

    return c;
}

juce::StringArray sessionNames (const KWPresetsFile::Contents& c)
{
    juce::StringArray result;

    for (const auto& p : c.sessions)
        result.add (p.name);

    return result;
}

/** Saves one session preset, trying again while another process holds the lock. */
bool saveRetrying (const KWPresetsFile& file, const juce::String& name)
{
    // Bounded, so that a lock that is never released makes the test fail instead of running for
    // ever.
    for (int attempt = 0; attempt < 2000; ++attempt)
    {
        const auto outcome = file.update (KWPresetsChanges::addSession (session (name.toRawUTF8(), 1)), nullptr, 100);

        if (outcome)
            return true;

        // Only a busy lock is worth another try. Any other failure would come back each time, so
        // it is reported at once.
        if (outcome.status.code != KWPresetsStatus::Code::lockBusy)
            return false;
    }

    return false;
}

// The writer may build the file from text it already has for single presets. The result must
// match, to the byte, the text made from the whole tree at once, or two objects writing the same
// lists would produce different files.
TEST (PresetsFile, TextPutTogetherFromPiecesIsWhatTheXmlWriterWritesAndReadsBackTheSame)
{
    ScopedTempHome home;
    auto withEmptyLists = sampleContents();
    withEmptyLists.pads.clear();
    withEmptyLists.rhythms.clear();
    auto shared = sampleContents();
    // One body object under two names: text kept for the first must not be used for the second,
    // whose name differs.
    shared.sessions.push_back ({ "Same body, other name", shared.sessions[0].data });

    const KWPresetsFile::Contents cases[] = { {}, sampleContents(), withEmptyLists, shared };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (names (c).joinIntoString (","));
        const KWPresetsFile writer, other;
        ASSERT_TRUE (writer.update (replacingAll (c)));
        EXPECT_EQ (writer.getFile().loadFileAsString(), KWPresetsXml::createTree (c)->toString (juce::XmlElement::TextFormat()));

        // Another object's update reads the pieces it has not seen and writes the same text back
        // with its change; the writer then reads only that change as new.
        ASSERT_TRUE (other.update (KWPresetsChanges::addSession (session ("added", 7))));
        auto expected = c;
        expected.sessions.push_back (session ("added", 7));
        // The added session goes at the end of its own section, in the middle of the text, so the
        // pieces after it must still be put in their right places.
        EXPECT_EQ (writer.getFile().loadFileAsString(), KWPresetsXml::createTree (expected)->toString (juce::XmlElement::TextFormat()));

        KWPresetsFile::Contents merged;
        // No change is passed, so this only brings the writer up to date with what the other
        // object saved.
        ASSERT_TRUE (writer.update ({}, &merged));
        EXPECT_EQ (names (merged), names (expected));
        EXPECT_EQ (KWPresetsXml::createTree (merged)->toString (juce::XmlElement::TextFormat()),
                   KWPresetsXml::createTree (expected)->toString (juce::XmlElement::TextFormat()));
    }
}

// A read error must not be taken for an empty library, because the save after it would then wipe
// out every preset.
TEST (PresetsFile, FileThatCannotBeReadIsNeverOverwritten)
{
    ScopedTempHome home;
    KWPresetsFile file;
    ASSERT_TRUE (file.update (replacingAll (manySessions (3, "kept "))));
    const auto before = file.getFile().loadFileAsString();

    {
        ScopedReadFailure failing (file.getFile());
        // Filled beforehand to show that a failed update leaves the caller's lists as they were.
        KWPresetsFile::Contents merged = manySessions (1, "untouched ");

        const auto outcome = file.update (KWPresetsChanges::addSession (session ("New", 1)), &merged);
        EXPECT_FALSE (outcome);
        // A caller that tries again on a busy lock, as saveRetrying does, must not do so here.
        EXPECT_NE ((int) outcome.status.code, (int) KWPresetsStatus::Code::lockBusy);
        EXPECT_TRUE (outcome.error.contains ("cannot be read"));
        EXPECT_EQ (sessionNames (merged), juce::StringArray ({ "untouched 0" }));
        // Replacing all the lists needs nothing from the old file, yet it is refused as well: what
        // cannot be read cannot be kept aside first.
        EXPECT_FALSE (file.update (replacingAll (manySessions (1, "x"))));
    }

    EXPECT_EQ (file.getFile().loadFileAsString(), before);
    EXPECT_TRUE (KWFileBackup::findBackups (file.getFile()).isEmpty());
}

// Simulates a full disk by limiting how large a file the process may write.
TEST (PresetsFile, ShortWriteIsAFailureThatKeepsTheOldFile)
{
    ScopedTempHome home;
    KWPresetsFile file;
    ASSERT_TRUE (file.update (replacingAll (manySessions (20, "old "))));
    const auto before = file.getFile().loadFileAsString();

    // Done in a child because the limit applies to its whole process and would affect the tests
    // that follow. It returns 0 for the expected failure, 1 if the save claimed success and 2 if
    // it failed without saying why.
    const auto code = ChildProcess::run ([&file, &before]
                                         {
        // Room for the old file's size, not for the larger new one.
        ChildProcess::limitFileSize ((long) before.getNumBytesAsUTF8() + 100);
        const auto outcome = file.update (replacingAll (manySessions (200, "new ")));
        return outcome ? 1 : (outcome.error.isNotEmpty() ? 0 : 2); });

    EXPECT_EQ (code, 0);
    EXPECT_EQ (file.getFile().loadFileAsString(), before);
    // The part that was written before the limit was reached must have been removed too.
    EXPECT_EQ (filesBesidePresets (file.getFile()), juce::StringArray());
}

// Kills a process with SIGKILL while it saves in a loop, so it has no chance to tidy up, and
// checks that the file is still whole. A pipe tells the parent how many saves had returned by
// then.
TEST (PresetsFile, KilledWhileSavingTheFileAlwaysParsesAndHoldsEverySavedPreset)
{
    ScopedTempHome home;
    KWPresetsFile file;
    ASSERT_TRUE (file.update (replacingAll (manySessions (200, "base "))));

    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE (round);
        int pipeEnds[2];
        ASSERT_EQ (::pipe (pipeEnds), 0);

        const auto prefix = "round " + juce::String (round) + " ";
        const auto pid = ChildProcess::start ([&]
                                              {
            ::close (pipeEnds[0]);
            // Has no end of its own: the child saves until it is killed.
            for (int i = 0;; ++i)
            {
                if (! file.update (KWPresetsChanges::addSession (session ((prefix + juce::String (i)).toRawUTF8(), i))))
                    return 1;

                // Told only once the save returned: everything told must be in the file.
                const char saved = 1;
                if (::write (pipeEnds[1], &saved, 1) != 1)
                    return 2;
            } });
        ::close (pipeEnds[1]);
        ASSERT_GT (pid, 0);

        // A few saves, then a kill at a point that differs from round to round.
        int confirmed = 0;
        char byte = 0;
        // Waits for 2 confirmed saves in the first round and 7 in the last, so the kill comes only
        // once the child is well into its saving.
        while (confirmed < 2 + round && ::read (pipeEnds[0], &byte, 1) == 1)
            ++confirmed;

        // Waits between 0 and 5 milliseconds more, to move the kill to different points within a
        // save.
        juce::Thread::sleep (round);
        ::kill (pid, SIGKILL);
        // Counts the confirmations still in the pipe. The loop ends because the parent has closed
        // its own writing end, so the read meets the end of the data once the child is gone.
        while (::read (pipeEnds[0], &byte, 1) == 1)
            ++confirmed;
        ::close (pipeEnds[0]);
        ChildProcess::wait (pid);

        const auto text = file.getFile().loadFileAsString();
        ASSERT_NE (KWSafeXml::parse (text), nullptr);
        const auto names = sessionNames (file.read());

        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE (names.contains ("base " + juce::String (i)));
        // The count is a lower bound. A save may have reached the file just before the kill
        // without being confirmed, so more presets than this are allowed, but not fewer.
        for (int i = 0; i < confirmed; ++i)
            ASSERT_TRUE (names.contains (prefix + juce::String (i))) << i << " of " << confirmed;
    }

    // The next write clears what the killed writes left beside the file.
    ASSERT_TRUE (file.update (KWPresetsChanges::addSession (session ("after", 1))));
    EXPECT_EQ (filesBesidePresets (file.getFile()), juce::StringArray());
}

// The large file makes each save slow enough for the processes to queue for the lock, where a save
// based on an outdated read would drop another's preset.
TEST (PresetsFile, SixteenProcessesSavingAtOnceIntoALargeFileLoseNothing)
{
    ScopedTempHome home;
    KWPresetsFile file;
    constexpr int existing = 2000, processes = 16, savesEach = 2;
    ASSERT_TRUE (file.update (replacingAll (manySessions (existing, "existing "))));

    std::vector<pid_t> children;

    for (int p = 0; p < processes; ++p)
        children.push_back (ChildProcess::start ([&file, p]
                                                 {
            // The status of the child is all the parent learns, so a save that finally fails must
            // become a value other than 0.
            for (int i = 0; i < savesEach; ++i)
                if (! saveRetrying (file, "process " + juce::String (p) + " save " + juce::String (i)))
                    return 1;
            return 0; }));

    for (auto pid : children)
        EXPECT_EQ (ChildProcess::wait (pid, 120000), 0);

    const auto names = sessionNames (file.read());
    // 2000 presets and 16 times 2 saves make 2032. Checking the exact number also catches a save
    // that was applied twice after a retry.
    EXPECT_EQ (names.size(), existing + processes * savesEach);

    for (int p = 0; p < processes; ++p)
        for (int i = 0; i < savesEach; ++i)
            EXPECT_TRUE (names.contains ("process " + juce::String (p) + " save " + juce::String (i)));
}

// A save that gives up on the lock must report it and leave the file alone, so that the caller can
// try again.
TEST (PresetsFile, SaveThatCannotGetTheLockWritesNothingAndSaysSo)
{
    ScopedTempHome home;
    KWPresetsFile file;
    ASSERT_TRUE (file.update (replacingAll (manySessions (2, "kept "))));
    const auto before = file.getFile().loadFileAsString();

    // Another process holds the presets lock for a while.
    PresetsLockHolder holder (file.getFile());
    ASSERT_TRUE (holder.isHolding());

    // Had the update waited for the holder, it would have taken the lock and succeeded.
    const auto outcome = file.update (KWPresetsChanges::addSession (session ("late", 1)), nullptr, 50);
    EXPECT_FALSE (outcome);
    EXPECT_EQ ((int) outcome.status.code, (int) KWPresetsStatus::Code::lockBusy);
    EXPECT_EQ (file.getFile().loadFileAsString(), before);

    EXPECT_EQ (holder.letGo(), 0);
    // The same change with the same short wait now succeeds, which shows that the lock was the
    // only thing in its way.
    EXPECT_TRUE (file.update (KWPresetsChanges::addSession (session ("late", 1)), nullptr, 50));
}

TEST (PresetsFile, FileTheReaderHadToChangeIsKeptAsideBeforeTheNextSave)
{
    struct Case
    {
        const char* name;
        const char* text;
    };

    // Each text is well-formed XML with the right root, but the reader has to drop or correct
    // something in it. The next save would write the corrected form and lose the original, as with
    // the step at 70, which lies past the end at 64.
    const Case cases[] = {
        { "preset without a body", R"(<Presets><SessionPresets><Preset name="empty"/></SessionPresets></Presets>)" },
        { "step past 64", R"(<Presets><RhythmicPresets><Preset name="r" steps_count="16" steps="0;2;70;2"/></RhythmicPresets></Presets>)" },
        { "slot out of range", R"(<Presets><SequencerPresets><Preset padIndex="40" name="s"><SequencerPreset/></Preset></SequencerPresets></Presets>)" },
        { "step count out of range", R"(<Presets><RhythmicPresets><Preset name="r" steps_count="300" steps="0;2"/></RhythmicPresets></Presets>)" },
        { "unknown section", R"(<Presets><FuturePresets><Preset name="f"/></FuturePresets></Presets>)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedTempHome home;
        KWPresetsFile file;
        file.getFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (file.getFile().replaceWithText (c.text));

        ASSERT_TRUE (file.update (KWPresetsChanges::addSession (session ("New", 1))));
        // Saves a second time to show that the copy is made once: by now the file is in the
        // writer's own form, and the read before this save changes nothing.
        ASSERT_TRUE (file.update (KWPresetsChanges::addSession (session ("Newer", 1))));

        const auto backups = KWFileBackup::findBackups (file.getFile());
        ASSERT_EQ (backups.size(), 1);
        EXPECT_EQ (backups[0].loadFileAsString(), c.text);
    }
}

// The counterpart of the test before: valid content at the edges of its ranges must not be taken
// for something repaired, or ordinary saves would leave backups behind.
TEST (PresetsFile, FilesTheWriterWroteAreNeverKeptAside)
{
    ScopedTempHome home;
    KWPresetsFile file;
    ASSERT_TRUE (file.update (replacingAll (sampleContents())));
    auto edge = sampleContents();
    // A count of zero is valid as long as there are no steps.
    edge.rhythms.push_back (rhythm ("empty", 0, {}));
    // The steps { 0, 64 } and { 63, 1 } both end exactly at 64, the last position allowed, and {
    // 0, 0 } has no length at all.
    edge.rhythms.push_back (rhythm ("full", 64, { { 0, 64 }, { 63, 1 }, { 0, 0 } }));
    edge.sequencers.push_back ({ false, 0, "slot 1", body ("SequencerPreset", "steps", 1) });
    ASSERT_TRUE (file.update (replacingAll (edge)));
    // One more update, so that the edge values are also read back from the file and judged, not
    // only written.
    ASSERT_TRUE (file.update (KWPresetsChanges::addSession (session ("x", 1))));
    EXPECT_TRUE (KWFileBackup::findBackups (file.getFile()).isEmpty());
}

TEST (PresetsFile, DamagedMegabyteFilesAreReadAndSetAside)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };

    juce::MemoryBlock garbage (1 << 20);
    // The fixed seed gives the same bytes at each run, so a failure can be repeated.
    juce::Random random (7);
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = (char) random.nextInt (256);

    // The root is never closed, and each instruction is followed by text or by another
    // instruction, so the reader has to get through a megabyte of them without finding a preset.
    std::string instructions ("<Presets>");
    while (instructions.size() < (1 << 20))
        instructions += "<?p?>x<?q r?>";

    const Case cases[] = {
        { "binary garbage", garbage },
        { "processing instructions", juce::MemoryBlock (instructions.data(), instructions.size()) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedTempHome home;
        KWPresetsFile file;
        file.getFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (file.getFile().replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        // How long this takes is measured by DamagedPresetsFileRead in the benchmarks.
        EXPECT_TRUE (sessionNames (file.read()).isEmpty());
        ASSERT_TRUE (file.update (KWPresetsChanges::addSession (session ("New", 1))));

        EXPECT_EQ (sessionNames (file.read()), juce::StringArray ({ "New" }));
        ASSERT_EQ (KWFileBackup::findBackups (file.getFile()).size(), 1);
        // The size shows that the whole file was copied, however early the reader gave up on it.
        EXPECT_EQ (KWFileBackup::findBackups (file.getFile())[0].getSize(), (juce::int64) c.bytes.getSize());
    }
}

// Another writer's file put at the presets file's name while a merge writes (the lock file taken
// from under it) is never replaced unseen: the merge finds it, merges again from it, and both
// writers' presets are kept.
TEST (PresetsFile, AFilePutAtItsNameWhileAMergeWritesIsNeverReplacedUnseen)
{
    ScopedTempHome home;
    const KWPresetsFile file;
    ASSERT_TRUE (file.update (KWPresetsChanges::addSession (session ("kept", 1))));

    // Has its own memory of the file, as a writer in another process would.
    KWPresetsFile other (file.getFile());
    bool planted = false;
    KWAtomicFile::setBeforeReplaceForTesting ([&] (const juce::File& target)
                                              {
        // The hook runs before each replacement, including the one of the repeated merge, and for
        // other files written the same way. It must act once and on the presets file only, or each
        // new attempt would find yet another file.
        if (planted || target != file.getFile())
            return;
        planted = true;
        // Another writer replaces the file in one step, as its own merge would.
        const auto elsewhere = target.getSiblingFile ("elsewhere.xml");
        auto contents = other.read();
        contents.sessions.push_back (session ("theirs", 2));
        ASSERT_TRUE (elsewhere.replaceWithText (KWPresetsXml::createTree (contents)->toString()));
        // rename swaps the file in a single step, so the merge meets either the old file or the
        // complete new one.
        ASSERT_EQ (::rename (elsewhere.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()), 0); });

    const auto outcome = file.update (KWPresetsChanges::addSession (session ("mine", 3)));
    KWAtomicFile::setBeforeReplaceForTesting (nullptr);

    EXPECT_TRUE (planted);
    EXPECT_TRUE (outcome) << outcome.error;
    // "theirs" stands before "mine" because the second merge started from the planted file and
    // applied the change on top of it.
    EXPECT_EQ (sessionsIn (KWPresetsFile().read()), juce::StringArray ({ "kept", "theirs", "mine" }));
}
} // namespace KWPresetsFileTests
