#pragma once

#include <juce_core/juce_core.h>

/** XML bodies a damaged or planted file can hold, for tests of every reader of XML. */
namespace HostileXml
{
/** "<e><e>...</e></e>": the given number of elements, each inside the one before. */
juce::String nestedElements (int levels);

/** A DTD for the root tag whose entity "e1" names "e0" ten times (the start of a "billion laughs"
    ladder): JUCE's parser, handed "&e1;" in an attribute, grows its memory until the process dies.
    Goes before the root element.
*/
juce::String entityLadder (const juce::String& rootTag);

/** The block juce::AudioProcessor::copyXmlToBinary makes, around any text (one a writer of XML
    could not produce): "VC2!", the text's length, its UTF-8 and a zero byte.
*/
juce::MemoryBlock binaryOf (const juce::String& text);
} // namespace HostileXml
