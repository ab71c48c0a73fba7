// The presets-file loader with arbitrary file contents. Whatever it reads must write back and
// read again to the same lists, and a save through update() must keep every preset it found.

#include "FuzzSupport.h"
#include "helpers/ReplacingAll.h"

namespace
{
// Compared with line ends made one "\n", as an XML parser reads them: JUCE writes a carriage
// return inside a text element (which a hand edit may leave in a preset body, e.g. as "&#13;")
// as it is, and its parser reads every "\r\n" and lone "\r" of a text element as "\n".
juce::String treeText (const KWPresetsFile::Contents& contents)
{
    return KWPresetsXml::createTree (contents)->toString().replace ("\r\n", "\n").replaceCharacter ('\r', '\n');
}

std::size_t countOf (const KWPresetsFile::Contents& contents)
{
    return contents.sessions.size() + contents.sequencers.size() + contents.pads.size() + contents.rhythms.size();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto folder = FuzzSupport::home().getChildFile ("presets-fuzz");
    folder.deleteRecursively();
    folder.createDirectory();

    const auto file = folder.getChildFile ("presets.xml");
    if (! file.replaceWithData (data, size))
        FuzzSupport::fail ("could not write the input file");

    KWPresetsFile presets (file);
    const auto found = presets.read();
    const auto foundText = treeText (found);

    // Reading never changes the file (empty input means no file: JUCE deletes a file replaced
    // with nothing).
    juce::MemoryBlock after;
    const auto unchanged = size == 0 ? ! file.exists() : (file.loadFileAsData (after) && after == juce::MemoryBlock (data, size));
    if (! unchanged)
        FuzzSupport::fail ("reading changed the presets file");

    if (! presets.update (replacingAll (found)))
        FuzzSupport::fail ("the lists read could not be written back");

    const auto reread = presets.read();
    if (treeText (reread) != foundText)
        FuzzSupport::fail ("presets read back differ from those written",
                           "written:\n" + foundText + "\nread back:\n" + treeText (reread));

    // One more preset saved by another instance keeps everything that was there.
    KWRhythmicPreset rhythm;
    rhythm.name = "added";
    rhythm.stepsCount = 8;
    rhythm.steps = { { 0, 0 }, { 4, 2 } };

    KWPresetsFile::Contents merged;
    if (! presets.update (KWPresetsChanges::addRhythm (rhythm), &merged))
        FuzzSupport::fail ("update could not write the presets file");

    const auto updated = presets.read();
    if (countOf (updated) != countOf (reread) + 1 || treeText (updated) != treeText (merged))
        FuzzSupport::fail ("update lost or changed presets", treeText (updated));

    return 0;
}
