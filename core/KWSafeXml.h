#pragma once

#include <memory>

#include <juce_core/juce_core.h>

/** Reading XML that a user, a host or a damaged file hands the program.

    JUCE's parser never returns from an element that holds a processing instruction ("<?...?>")
    followed by text, growing its memory until the process dies. The program never writes a
    processing instruction other than the declaration at the very start, so every later one is
    taken out before parsing. A document whose depth, DTD or constructs the parser could not
    survive is refused before the parser sees it; everything else reaches it unchanged.

    Every function here is linear in the size of its input. Any thread; allocates.
*/
namespace KWSafeXml
{
/** The text with every processing instruction after its first non-blank character removed (an
    unterminated one is left for the parser to reject). Text without one is returned as it is.
*/
juce::String withoutInnerProcessingInstructions (const juce::String& text);

/** Text from bytes read from outside: UTF-8 (a leading byte-order mark skipped) when the bytes are
    well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF), otherwise one
    character per byte. JUCE's own decoding of such bytes leaves strings that its parser and its
    substrings read or write past their end.
*/
juce::String textFromBytes (const void* data, size_t size);

/** The deepest nesting of elements a document may have. The program writes a handful of levels;
    JUCE's parser recurses once per level, so far deeper documents could exhaust the stack.
*/
constexpr int maxDepth = 256;

/** True when JUCE's parser may be given the text: one root element, nested at most depthLimit
    deep (never more than maxDepth), with no DTD and no construct the parser would read in a way of its own (an unterminated comment,
    quote or section; an entity not ended where the parser ends it; a name outside ASCII), nor one
    that JUCE's single-line writer crashes on when the element is written back (an element after
    text in the same element, unless it closes itself and its attributes are short). Text after the
    root is not looked at, as the parser does not read it. Linear in the size of the text.
*/
bool isBounded (const juce::String& text, int depthLimit = maxDepth);

/** juce::parseXML of the text after withoutInnerProcessingInstructions; null when it does not
    parse or is not bounded (to depthLimit levels: a reader of a part that goes into a larger
    document asks for fewer, so that the document can be read again). Never reads another file.
*/
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, int depthLimit = maxDepth);

/** True when the text ends with the root element's own closing tag (or the root closes itself
    and is the last tag): juce::parseXML also accepts a document cut inside its last tag.
*/
bool endsWithRootClosed (const juce::String& text, const juce::XmlElement& root);

/** The element of a block made by juce::AudioProcessor::copyXmlToBinary, read as
    juce::AudioProcessor::getXmlFromBinary reads it but through parse(); null for anything else,
    including a block shorter than the length it declares and text that is not a whole document.
*/
std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes);
} // namespace KWSafeXml
