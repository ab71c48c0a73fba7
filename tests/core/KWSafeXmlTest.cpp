/*
 * Feeds KWSafeXml text and binary state blocks, well formed and damaged, and checks what is read
 * and what is refused. Bytes become text through textFromBytes, parse turns away text that
 * isBounded rejects and copes with instructions inside elements, and fromBinary also refuses
 * blocks whose header or text is incomplete. The steps are tested singly and through parse or
 * fromBinary, with HostileXml building the blocks and the deep nesting.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <juce_core/juce_core.h>

#include "core/KWSafeXml.h"
#include "helpers/HostileXml.h"

namespace KWSafeXmlTests
{
TEST (KWSafeXml, ProcessingInstructionsInsideElementsAreTakenOut)
{
    // Removing the x instruction can join the bracket before it to the ?y? after it, which makes a
    // new instruction that goes too. One that is never closed stays, and so does one ahead of the
    // root, such as the declaration or the y left in the last case.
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
        // One taken out joins the text around it into another, and again.
        { "<a><<?x?>?y?>b</a>", "<a>b</a>" },
        { "<a><<<?x?>?y?>?z?>b</a>", "<a>b</a>" },
        { "<a><<?x?>?never closed</a>", "<a><?never closed</a>" },
        { "<<?x?>?y?><a/>", "<?y?><a/>" },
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
    for (const auto* text : { "<a><?x?>b</a>", "<a>t<?x?>u<c/></a>", "<a><<?x?>?y?>b</a>" })
    {
        SCOPED_TRACE (text);
        const auto xml = KWSafeXml::parse (text);
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("a"));
    }
}

/** The block juce::AudioProcessor::copyXmlToBinary writes for the element. (The processor's state
    tests read JUCE's own blocks.)
*/
juce::MemoryBlock juceBinaryOf (const juce::XmlElement& xml)
{
    return HostileXml::binaryOf (xml.toString (juce::XmlElement::TextFormat().singleLine()));
}

TEST (KWSafeXml, BinaryBlocksReadLikeJuceButSafely)
{
    juce::XmlElement state ("S");
    state.setAttribute ("v", 7);
    const auto block = juceBinaryOf (state);

    const auto read = KWSafeXml::fromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (read, nullptr);
    // Passing false makes the order of the attributes count as well.
    EXPECT_TRUE (read->isEquivalentTo (&state, false));

    // Refused in turn: no data at all, eight bytes, which is the header without any text, and 18
    // bytes that do not begin as a state block does.
    EXPECT_EQ (KWSafeXml::fromBinary (nullptr, 20), nullptr);
    EXPECT_EQ (KWSafeXml::fromBinary (block.getData(), 8), nullptr);
    EXPECT_EQ (KWSafeXml::fromBinary ("not a state at all", 18), nullptr);

    // A state whose text holds the parser's endless case.
    const auto hostile = HostileXml::binaryOf ("<S v=\"7\"><?x?>b</S>");
    const auto endless = KWSafeXml::fromBinary (hostile.getData(), (int) hostile.getSize());
    ASSERT_NE (endless, nullptr);
    EXPECT_EQ (endless->getIntAttribute ("v"), 7);
}

TEST (KWSafeXml, BytesThatAreNotWellFormedUtf8BecomeOneCharacterPerByte)
{
    // One malformed sequence turns the whole text into single-byte characters: in the cut-off case
    // a, b and the two stray bytes count 4. The well-formed cases decode as UTF-8, so their two or
    // four bytes count 1.
    const struct
    {
        const char* name;
        const char* bytes;
        int expectedLength;
    } cases[] = {
        { "two-byte character", "\xc3\xa9", 1 },
        { "four-byte character", "\xf0\x9f\x8e\xb9", 1 },
        { "overlong two bytes", "\xc1\x88", 2 },
        { "overlong three bytes", "\xe0\x81\x88", 3 },
        { "overlong four bytes", "\xf0\x80\x81\x88", 4 },
        { "surrogate", "\xed\xa0\x80", 3 },
        { "past U+10FFFF", "\xf4\x90\x80\x80", 4 },
        { "five-byte form", "\xf8\x88\x80\x80\x80", 5 },
        { "cut off at the end", "ab\xe2\x82", 4 },
        { "lone continuation byte", "\x88", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto size = std::strlen (c.bytes);
        const auto text = KWSafeXml::textFromBytes (c.bytes, size);
        EXPECT_EQ (text.length(), c.expectedLength);

        if (c.expectedLength == (int) size)
        {
            // Only malformed cases get here. The cast through unsigned char makes byte 88 hex
            // character 136, where a signed char would give a negative number.
            for (int i = 0; i < c.expectedLength; ++i)
                EXPECT_EQ (text[i], (juce::juce_wchar) (unsigned char) c.bytes[i]);
        }

        // What JUCE's check lets through as UTF-8 (C1 88 among it) made substrings write past
        // their allocation (AddressSanitizer shows it); the whole reading path must stay in bounds.
        std::string tail;
        for (int i = 0; i < 16; ++i)
            tail += c.bytes;
        // The sequence stands in an attribute and 16 times after an instruction, so that taking
        // the instruction out has to carry along text that holds it.
        const auto bytes = "<a b=\"" + std::string (c.bytes) + "\"><?x?>" + tail + "</a>";
        const auto xml = KWSafeXml::parse (KWSafeXml::textFromBytes (bytes.data(), bytes.size()));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("b").length(), c.expectedLength);
    }

    // Three bytes of mark and four of text make the 7.
    EXPECT_EQ (KWSafeXml::textFromBytes ("\xef\xbb\xbf<a/>", 7), "<a/>") << "a byte-order mark is skipped";
}

TEST (KWSafeXml, BinaryBlocksCutShortAreRefused)
{
    juce::XmlElement state ("S");
    state.createNewChildElement ("Child")->setAttribute ("v", 7);
    // The block is an 8-byte header, the text and a zero byte. A cut of 1 would lose just the
    // zero, so the loop starts at 2, and it ends while at least one byte of text is left.
    const auto block = juceBinaryOf (state);

    // Every cut past the closing zero byte: shorter than the declared length, and the text
    // itself cut at each point.
    for (size_t cut = 2; cut < block.getSize() - 8; ++cut)
    {
        SCOPED_TRACE ((int) cut);
        // Here the header still declares the full length, which is more than the size passed in.
        EXPECT_EQ (KWSafeXml::fromBinary (block.getData(), (int) (block.getSize() - cut)), nullptr);

        juce::MemoryBlock relabelled (block.getData(), block.getSize() - cut);
        // Bytes 4 to 7 hold the text's length, little-endian. Writing the shortened length there
        // makes the header agree with the block, so the refusal below has to come from the text.
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (relabelled.getSize() - 8));
        relabelled.copyFrom (&length, 4, 4);
        const auto text = juce::String::fromUTF8 (static_cast<const char*> (relabelled.getData()) + 8, (int) relabelled.getSize() - 8);
        // A cut that takes only white space after the root's end tag leaves a whole document, so
        // nothing is expected of it.
        if (! text.trimEnd().endsWith ("</S>"))
        {
            EXPECT_EQ (KWSafeXml::fromBinary (relabelled.getData(), (int) relabelled.getSize()), nullptr) << text;
        }
    }
}

TEST (KWSafeXml, RootClosedAtTheEndOfTheText)
{
    const struct
    {
        const char* text;
        bool closed;
    } cases[] = {
        { "<S><C/></S>", true },
        { "<S><C/></S>\r\n", true },
        { "<S a=\"1\"/>", true },
        { "<S><C/></S", false },
        { "<S><C/></", false },
        { "<S><C/></X>", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto root = juce::parseXML (c.text);
        // JUCE returns an element for each of these, even where the root's end tag is cut or names
        // another element, so a non-null result does not show that the text was complete.
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (KWSafeXml::endsWithRootClosed (c.text, *root), c.closed);
    }
}

TEST (KWSafeXml, DocumentsTheParserCouldNotSurviveAreRefusedBeforeIt)
{
    // e1 stands for ten e0 of three characters each, so the one reference in the attribute grows
    // to 30 characters, and each further level built this way would multiply that by ten.
    const juce::String laughs ("<?xml version=\"1.0\"?><!DOCTYPE P [<!ENTITY e0 \"lol\"><!ENTITY e1 "
                               "\"&e0;&e0;&e0;&e0;&e0;&e0;&e0;&e0;&e0;&e0;\">]><P n=\"&e1;\"/>");
    // Depth is allowed up to maxDepth exactly and refused at one more. An end of tag inside a
    // quoted value closes nothing, so such elements still count as levels. After text, an element
    // passes when it closes itself and is short; a child inside it, or two values of 31
    // characters, gets it refused.
    const struct
    {
        const char* name;
        juce::String text;
        bool bounded;
    } cases[] = {
        // What the program and hand edits write.
        { "declaration and attributes", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<A b=\"1\" c='2'>\n  <C d=\"x\"/>\n</A>\r\n", true },
        { "plain entities", "<A n=\"&amp;&lt;&GT;&quot;&apos;&#233;&#xE9;\">&amp; &#10;</A>", true },
        { "an unknown name kept as text", "<A n=\"&unknown;\"/>", true },
        { "comments, sections, instructions", "<!-- c --><A <!-- in a tag --> b=\"1\"><![CDATA[<<<]]><?p?><!---->t</A>", true },
        { "a gap after the bracket", "< A><B/></A>", true },
        { "text after the root is not read", "<A/>\n<!DOCTYPE x>", true },
        { "text after elements", "<A>\n  <B/>\n  <C>t</C>t&amp;<![CDATA[u]]>\n</A>", true },
        { "a short element closing itself after text", "<A>t<B c=\"1\"/>u<!-- c --><B/></A>", true },
        { "a short element after text, its value escaped when written", "<A>t<B a=\"<<<<<\"/></A>", true },
        { "the deepest allowed", HostileXml::nestedElements (KWSafeXml::maxDepth), true },
        // What it never writes.
        { "one level too deep", HostileXml::nestedElements (KWSafeXml::maxDepth + 1), false },
        { "fifty thousand levels", HostileXml::nestedElements (50000), false },
        { "levels behind a quoted end of tag", juce::String::repeatedString ("<e a=\"/>\">", 50000) + juce::String::repeatedString ("</e>", 50000), false },
        { "levels behind a stray quote", "<a \"" + HostileXml::nestedElements (50000) + "\"/>", false },
        { "a DTD with entities", laughs, false },
        { "a plain DTD", "<!DOCTYPE A><A/>", false },
        { "an entity declaration inside", "<A><!ENTITY e \"x\"></A>", false },
        { "an entity the parser reads past the quote", "<A b=\"&x\" c=\"1;\"/>", false },
        { "a character number too long", "<A b=\"&#1234567890123;\"/>", false },
        { "a hexadecimal number too long", "<A b=\"&#x123456789;\"/>", false },
        { "an unterminated comment", "<A><!-- </A>", false },
        { "an unterminated quote", "<A b=\"1/>", false },
        { "an attribute without a quote", "<A b=1/>", false },
        { "a root never closed", "<A><B/>", false },
        { "text before the root", "x<A/>", false },
        { "a name outside ASCII", "<A\xc3\xa9/>", false },
        // JUCE's single-line writer crashed on each of these when it wrote them back.
        { "an element after text", "<A>t<B><C/></B></A>", false },
        { "an element after text and a comment", "<A><B/>t<!-- c --><B><C/></B></A>", false },
        { "an element after an entity", "<A>&amp;<B><C/></B></A>", false },
        { "an element after a section", "<A><![CDATA[]]><B><C/></B></A>", false },
        { "a long element after text", "<A>t<B a=\"0123456789012345678901234567890\" b=\"0123456789012345678901234567890\" c=\"1\"/></A>", false },
        { "an element after text made long by a name kept as text", "<A>t<B a=\"&" + juce::String::repeatedString ("n", 60) + ";\" b=\"1\"/></A>", false },
        { "nothing", "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (KWSafeXml::isBounded (c.text), c.bounded);

        // What is bounded still parses as JUCE parses it, and what JUCE writes back for it (the
        // plug-in state and the journal write single lines) is bounded too; what is not never
        // reaches the parser.
        if (c.bounded)
        {
            const auto xml = KWSafeXml::parse (c.text);
            ASSERT_NE (xml, nullptr);
            // The default format breaks lines and the other does not; both must pass, or a
            // document once accepted could not be read back after saving.
            EXPECT_TRUE (KWSafeXml::isBounded (xml->toString()));
            EXPECT_TRUE (KWSafeXml::isBounded (xml->toString (juce::XmlElement::TextFormat().singleLine())));
        }
        else
        {
            // parse makes the check itself, so a caller need not ask isBounded first.
            EXPECT_EQ (KWSafeXml::parse (c.text), nullptr);
        }
    }
}

TEST (KWSafeXml, ADeepOrEntityLadenStateBlockIsRefused)
{
    // The blocks are built as the readable one in the earlier test is, so the refusal comes from
    // the text: depth in the first, a DTD in the second.
    for (const auto& text : { juce::String ("<S>") + HostileXml::nestedElements (50000) + "</S>",
                              juce::String ("<!DOCTYPE S [<!ENTITY e \"x\">]><S v=\"&e;\"/>") })
    {
        const auto block = HostileXml::binaryOf (text);
        EXPECT_EQ (KWSafeXml::fromBinary (block.getData(), (int) block.getSize()), nullptr);
    }
}

} // namespace KWSafeXmlTests
