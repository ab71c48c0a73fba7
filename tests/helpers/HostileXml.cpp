#include "helpers/HostileXml.h"

#include <string>

namespace HostileXml
{
juce::String nestedElements (int levels)
{
    // Built as bytes: appending to a juce::String measures it each time.
    std::string text;
    text.reserve ((size_t) levels * 7);

    for (int i = 0; i < levels; ++i)
        text += "<e>";

    for (int i = 0; i < levels; ++i)
        text += "</e>";

    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

juce::String entityLadder (const juce::String& rootTag)
{
    // The declarations apart, as a hand would write them: JUCE's parser only finds them so.
    return "<!DOCTYPE " + rootTag + " [<!ENTITY e0 \"lol\"> <!ENTITY e1 \"" + juce::String::repeatedString ("&e0;", 10) + "\">]>";
}

juce::MemoryBlock binaryOf (const juce::String& text)
{
    juce::MemoryBlock block;
    block.append ("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.getNumBytesAsUTF8());
    block.append (&length, 4);
    block.append (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    return block;
}
} // namespace HostileXml
