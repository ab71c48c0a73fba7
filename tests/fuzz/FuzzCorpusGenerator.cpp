// Writes the seed corpora of the fuzz targets from the project's own code:
//     TonewispFuzzCorpus <corpus folder>
// Each target's seeds go to a sub-folder named after the target. Kept small (a few KB each).

#include <cstdio>

#include <juce_audio_formats/juce_audio_formats.h>

#include "FuzzSupport.h"
#include "core/KWChordAttributes.h"
#include "core/KWSafeXml.h"
#include "core/KWValueCodecs.h"
#include "helpers/HostileXml.h"
#include "helpers/ReplacingAll.h"

namespace
{
void writeSeed (const juce::File& folder, const juce::String& name, const void* data, size_t size)
{
    folder.createDirectory();
    if (! folder.getChildFile (name).replaceWithData (data, size))
        std::fprintf (stderr, "cannot write %s\n", name.toRawUTF8());
}

void writeSeed (const juce::File& folder, const juce::String& name, const juce::String& text)
{
    writeSeed (folder, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String stateText (const juce::MemoryBlock& state)
{
    return KWProcessor::getXmlFromBinary (state.getData(), (int) state.getSize())->toString();
}

/** Seeds around the bounds check in front of the XML parser, made of a document's text: one nested
    a level deeper than allowed, one with a DTD entity ladder, and the controls that still read (the
    deepest allowed, and plain entities).
*/
void writeBoundsSeeds (const juce::File& folder, const juce::String& document)
{
    const auto root = juce::parseXML (document);
    const auto text = root->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    const auto closing = "</" + root->getTagName() + ">";
    const auto inner = text.endsWith (closing) ? text.dropLastCharacters (closing.length()) : "<" + root->getTagName() + ">";
    const auto firstSpace = text.indexOfChar (' ');
    const auto withEntity = [&] (const juce::String& value)
    {
        // Into the root's first attribute: "<Root a=\"...\"": the root needs one.
        return firstSpace < 0 ? text : text.substring (0, firstSpace) + " n=\"" + value + "\"" + text.substring (firstSpace);
    };

    writeSeed (folder, "too-deep.xml", inner + HostileXml::nestedElements (KWSafeXml::maxDepth) + closing);
    writeSeed (folder, "deepest-allowed.xml", inner + HostileXml::nestedElements (KWSafeXml::maxDepth - 1) + closing);
    writeSeed (folder, "entity-ladder.xml", HostileXml::entityLadder (root->getTagName()) + withEntity ("&e1;"));
    writeSeed (folder, "plain-entities.xml", withEntity ("&amp;&lt;&gt;&quot;&apos;&#233;&#x1F3B9;&unknown;"));
}

juce::MemoryBlock audioFile (juce::AudioFormat& format, int channels, int bits, int numSamples)
{
    juce::MemoryBlock block;
    {
        auto* stream = new juce::MemoryOutputStream (block, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, 8000.0, (unsigned int) channels, bits, {}, 0));
        if (writer == nullptr)
        {
            delete stream;
            return block;
        }

        // A C major triad.
        juce::AudioBuffer<float> buffer (channels, numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = i / 8000.0;
            const auto value = (float) (0.3 * (std::sin (2 * juce::MathConstants<double>::pi * 261.63 * t) + std::sin (2 * juce::MathConstants<double>::pi * 329.63 * t) + std::sin (2 * juce::MathConstants<double>::pi * 392.00 * t)));
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, i, value);
        }
        writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
    }
    return block;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }

    FuzzSupport::initialise();
    const auto corpus = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    KWProcessor defaults;
    KWProcessor full;
    {
        // A small model for the presets file: two pad chords.
        KWChordList16 pads;
        pads.resize (2);
        pads[1].firstStep = 1;
        defaults.manager.sequencer.padChords.setValue (pads, 1);
    }
    FuzzSupport::makeFullModel (full);

    KWProcessor untouched;
    const auto defaultState = FuzzSupport::stateOf (untouched);
    const auto fullState = FuzzSupport::stateOf (full);

    // Plug-in states, as bytes and as XML text.
    writeSeed (corpus.getChildFile ("KWStateFuzz"), "default-state", defaultState.getData(), defaultState.getSize());
    writeSeed (corpus.getChildFile ("KWStateFuzz"), "full-state", fullState.getData(), fullState.getSize());
    writeSeed (corpus.getChildFile ("KWStateXmlFuzz"), "default-state.xml", stateText (defaultState));
    writeSeed (corpus.getChildFile ("KWStateXmlFuzz"), "full-state.xml", stateText (fullState));
    writeBoundsSeeds (corpus.getChildFile ("KWStateXmlFuzz"), stateText (defaultState));

    // The bounds check alone, over the same and smaller documents.
    writeSeed (corpus.getChildFile ("KWSafeXmlFuzz"), "default-state.xml", stateText (defaultState));
    writeBoundsSeeds (corpus.getChildFile ("KWSafeXmlFuzz"), stateText (defaultState));
    // The first finding: JUCE's single-line writer crashed on an element after text.
    writeSeed (corpus.getChildFile ("KWSafeXmlFuzz"), "regression-element-after-text.xml", "<A>t<B><C/></B>u</A>");
    writeSeed (corpus.getChildFile ("KWSafeXmlFuzz"), "constructs.xml", "<?xml version=\"1.0\"?><!-- c --><A b='1' c=\"&#10;\"><![CDATA[x\r\ny]]>t&amp;<?p?><B/>< C/></A>");

    // A presets file with every kind of preset.
    {
        const auto file = FuzzSupport::home().getChildFile ("seed-presets.xml");
        KWPresetsFile presets (file);
        presets.update (replacingAll (FuzzSupport::makeEveryKindOfPreset (defaults)));
        for (const auto* target : { "KWPresetsFileFuzz", "KWPresetsLoadFuzz" })
        {
            writeSeed (corpus.getChildFile (target), "every-kind.xml", file.loadFileAsString());
            writeSeed (corpus.getChildFile (target), "empty.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Presets/>\r\n");
        }
    }

    // Chord lists and codec texts.
    {
        juce::XmlElement list ("humanChordsState");
        writeChordList (full.manager.sequencer.humanChords.getValue(), list);
        writeSeed (corpus.getChildFile ("KWChordListFuzz"), "chord-list.xml", list.toString());

        juce::XmlElement pads ("PadsState");
        writeChordList (full.manager.sequencer.padChords.getValue(), pads);
        writeSeed (corpus.getChildFile ("KWChordListFuzz"), "pads.xml", pads.toString());

        const auto codecs = corpus.getChildFile ("KWCodecsFuzz");
        const auto chord = full.manager.sequencer.humanChords.getValue().front();
        writeSeed (codecs, "inversions", inversionsToString (chord.inversions));
        writeSeed (codecs, "voice-bytes", voiceBytesToString (chord.velocities));
        writeSeed (codecs, "int-list", intListToString (std::vector<int> { 0, -5, 7, 2147483647, 11 }));
        writeSeed (codecs, "bits-12", bitsetToString (std::bitset<12> (0xa5a)));
        writeSeed (codecs, "bits-52", bitsetToString (std::bitset<52> (0x123456789abcULL)));
        writeSeed (codecs, "number", " -00123x");
    }

    // processBlock: inputs of the structured reader, a few plain byte patterns.
    {
        const auto folder = corpus.getChildFile ("KWProcessBlockFuzz");
        juce::MemoryBlock playing (2048);
        for (size_t i = 0; i < playing.getSize(); ++i)
            playing[i] = (char) ((i * 37 + 11) & 0xff);
        writeSeed (folder, "pattern-a", playing.getData(), playing.getSize());
        for (size_t i = 0; i < playing.getSize(); ++i)
            playing[i] = (char) (i % 7 == 0 ? 0xff : (i * 13) & 0x7f);
        writeSeed (folder, "pattern-b", playing.getData(), playing.getSize());
    }

    // Short audio files: the first byte picks the extension (0 WAV, 1 AIFF).
    {
        const auto folder = corpus.getChildFile ("KWRecognizerFuzz");
        juce::WavAudioFormat wav;
        juce::AiffAudioFormat aiff;

        const struct
        {
            const char* name;
            juce::AudioFormat* format;
            char extension;
            int channels, bits, samples;
        } files[] = {
            { "mono-16.wav", &wav, 0, 1, 16, 1200 },
            { "stereo-8.wav", &wav, 0, 2, 8, 900 },
            { "mono-24.aiff", &aiff, 1, 1, 24, 800 },
            { "stereo-16.aiff", &aiff, 1, 2, 16, 600 },
        };

        for (const auto& f : files)
        {
            auto block = audioFile (*f.format, f.channels, f.bits, f.samples);
            juce::MemoryBlock seed (&f.extension, 1);
            seed.append (block.getData(), block.getSize());
            writeSeed (folder, f.name, seed.getData(), seed.getSize());
        }
    }

    return 0;
}
