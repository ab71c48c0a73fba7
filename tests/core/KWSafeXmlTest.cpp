#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/KWSafeXml.h"

TEST (KWSafeXml, ProcessingInstructionsInsideElementsAreTakenOut)
{
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        { "<a><?x?>b</a>", "<a>b</a>" },
        { "<a>t<?x?>u</a>", "<a>tu</a>" },
        { "<?xml version=\"1.0\"?>\n<a b=\"1\"><?p q?><c/></a>", "<?xml version=\"1.0\"?>\n<a b=\"1\"><c/></a>" },
        { "  <?xml version=\"1.0\"?><a/>", "  <?xml version=\"1.0\"?><a/>" },
        { "<a><?never closed</a>", "<a><?never closed</a>" },
        { "<a c=\"1\"/>", "<a c=\"1\"/>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (KWSafeXml::withoutInnerProcessingInstructions (c.text), juce::String (c.expected));
    }
}

TEST (KWSafeXml, TextAfterAProcessingInstructionParses)
{
    // juce::parseXML never returns from these.
    for (const auto* text : { "<a><?x?>b</a>", "<a>t<?x?>u<c/></a>" })
    {
        SCOPED_TRACE (text);
        const auto xml = KWSafeXml::parse (text);
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("a"));
    }
}

TEST (KWSafeXml, BinaryBlocksReadLikeJuceButSafely)
{
    juce::XmlElement state ("S");
    state.setAttribute ("v", 7);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);

    const auto read = KWSafeXml::fromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (read, nullptr);
    EXPECT_TRUE (read->isEquivalentTo (&state, false));

    EXPECT_EQ (KWSafeXml::fromBinary (nullptr, 20), nullptr);
    EXPECT_EQ (KWSafeXml::fromBinary (block.getData(), 8), nullptr);
    EXPECT_EQ (KWSafeXml::fromBinary ("not a state at all", 18), nullptr);

    // A state whose text holds the parser's endless case.
    const juce::String text ("<S v=\"7\"><?x?>b</S>");
    juce::MemoryBlock hostile;
    hostile.append ("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.getNumBytesAsUTF8());
    hostile.append (&length, 4);
    hostile.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto endless = KWSafeXml::fromBinary (hostile.getData(), (int) hostile.getSize());
    ASSERT_NE (endless, nullptr);
    EXPECT_EQ (endless->getIntAttribute ("v"), 7);
}
