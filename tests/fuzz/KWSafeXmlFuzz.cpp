// The bounds check in front of JUCE's parser with arbitrary text: whatever it lets through parses,
// is no deeper than the check allows, and what JUCE writes back for it passes the check again and
// reads as the same element. So a document the program read and saved is never refused when it
// is read next.

#include <vector>

#include "FuzzSupport.h"
#include "core/KWSafeXml.h"

namespace
{
/** The deepest element's level (the root's: 1), found without recursing. */
int depthOf (const juce::XmlElement& root)
{
    int deepest = 0;
    std::vector<std::pair<const juce::XmlElement*, int>> open { { &root, 1 } };

    while (! open.empty())
    {
        const auto [element, depth] = open.back();
        open.pop_back();
        deepest = juce::jmax (deepest, depth);

        for (auto* child : element->getChildIterator())
            if (! child->isTextElement())
                open.push_back ({ child, depth + 1 });
    }

    return deepest;
}

/** Text as JUCE's parser reads back what its writer wrote for it: line ends (which a CDATA section
    keeps as they are) read as "\n".
*/
juce::String normalisedText (const juce::String& text)
{
    return text.replace ("\r\n", "\n").replaceCharacter ('\r', '\n');
}

bool equivalentAsWritten (const juce::XmlElement& a, const juce::XmlElement& b);

/** An element's children as they read back once written: text beside text is joined (a CDATA
    section next to text is written as plain text), and text of white space alone is not kept.
*/
std::vector<std::pair<const juce::XmlElement*, juce::String>> childrenAsWritten (const juce::XmlElement& element)
{
    std::vector<std::pair<const juce::XmlElement*, juce::String>> children;
    juce::String text;
    bool inText = false;

    const auto endText = [&]
    {
        if (inText && text.containsNonWhitespaceChars())
            children.push_back ({ nullptr, normalisedText (text) });
        text.clear();
        inText = false;
    };

    for (auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
        {
            text += child->getText();
            inText = true;
            continue;
        }

        endText();
        children.push_back ({ child, {} });
    }

    endText();
    return children;
}

bool equivalentAsWritten (const juce::XmlElement& a, const juce::XmlElement& b)
{
    if (a.getTagName() != b.getTagName() || a.getNumAttributes() != b.getNumAttributes())
        return false;

    for (int i = 0; i < a.getNumAttributes(); ++i)
        if (a.getAttributeName (i) != b.getAttributeName (i) || a.getAttributeValue (i) != b.getAttributeValue (i))
            return false;

    const auto childrenOfA = childrenAsWritten (a);
    const auto childrenOfB = childrenAsWritten (b);

    if (childrenOfA.size() != childrenOfB.size())
        return false;

    for (size_t i = 0; i < childrenOfA.size(); ++i)
    {
        const auto& [elementOfA, textOfA] = childrenOfA[i];
        const auto& [elementOfB, textOfB] = childrenOfB[i];

        if ((elementOfA == nullptr) != (elementOfB == nullptr))
            return false;

        if (elementOfA == nullptr ? textOfA != textOfB : ! equivalentAsWritten (*elementOfA, *elementOfB))
            return false;
    }

    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = FuzzSupport::textFromBytes (data, size);
    const auto cleaned = KWSafeXml::withoutInnerProcessingInstructions (text);
    const auto bounded = KWSafeXml::isBounded (cleaned);
    const auto element = KWSafeXml::parse (text);

    if (! bounded)
    {
        if (element != nullptr)
            FuzzSupport::fail ("an element came of text the bounds check refused", text);
        return 0;
    }

    // The check follows the parser's grammar: what it lets through is a document.
    if (element == nullptr)
        FuzzSupport::fail ("text the bounds check let through did not parse", text);

    // A level is an element open around others; one that closes itself ("<e/>") opens none.
    if (depthOf (*element) > KWSafeXml::maxDepth + 1)
        FuzzSupport::fail ("the parser went deeper than the bounds check counted", text);

    // What the program's files and states hold: JUCE's document and its single line.
    for (const auto& written : { element->toString(), element->toString (juce::XmlElement::TextFormat().singleLine()) })
    {
        if (! KWSafeXml::isBounded (written))
            FuzzSupport::fail ("what JUCE wrote back is refused by the bounds check", written + "\nfrom:\n" + text);

        const auto reread = KWSafeXml::parse (written);

        if (reread == nullptr || ! equivalentAsWritten (*element, *reread))
            FuzzSupport::fail ("what JUCE wrote back reads as another element", written + "\nfrom:\n" + text);
    }

    return 0;
}
