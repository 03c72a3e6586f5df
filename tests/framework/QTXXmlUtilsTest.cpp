/*
 * Tests the XML helpers built on pugixml: reading and writing attributes and child text,
 * converting text to integers, booleans, dates and braced forms, XPath selection with bound
 * variables, and loading and saving documents. The Parse helper calls UseXPath and LoadXml on a
 * document and returns its root element, and most tests start from it. Writes are checked by
 * serialising with DocumentXml and comparing exact text. Bad values raise EConvertError, which
 * quotes the value, and bad names or expressions raise EQTXException.
 */
#include "framework/QTXXmlUtils.h"

#include "TempDir.h"
#include "framework/QTXExceptions.h"

#include <gtest/gtest.h>

#include <regex>

namespace k4 {
namespace {

pugi::xml_node Parse(pugi::xml_document& doc, std::string_view xml)
{
    UseXPath(doc);
    LoadXml(doc, xml);
    return doc.document_element();
}

TEST(XmlAttributes, AbsentAndEmptyReadAlike)
{
    pugi::xml_document doc;
    const pugi::xml_node job = Parse(doc, R"(<job empty="" n="42" hex="0x1F" bad="4x"/>)");
    // ReadAttribute answers "" for missing and empty alike; only FindAttribute tells the two
    // apart.
    EXPECT_EQ(ReadAttribute(job, "missing"), "");
    EXPECT_EQ(ReadAttribute(job, "empty"), "");
    EXPECT_FALSE(FindAttribute(job, "missing"));
    EXPECT_TRUE(FindAttribute(job, "empty"));

    EXPECT_EQ(ReadIntAttribute(job, "missing"), 0);
    EXPECT_EQ(ReadIntAttribute(job, "n"), 42);
    // "0x1F" is read as hex, 31. A missing attribute reads as 0, but a present empty one throws,
    // as the next test shows.
    EXPECT_EQ(ReadIntAttribute(job, "hex"), 31);
}

TEST(XmlAttributes, IntegerThatDoesNotConvertNamesTheValue)
{
    pugi::xml_document doc;
    const pugi::xml_node job = Parse(doc, R"(<job empty="" bad="4x"/>)");
    for (const auto& [name, message] : {std::pair{"empty", "'' is not a valid integer value"},
                                        std::pair{"bad", "'4x' is not a valid integer value"}}) {
        try {
            ReadIntAttribute(job, name);
            ADD_FAILURE() << name;
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

TEST(XmlAttributes, WriteCreatesThenReplaces)
{
    pugi::xml_document doc;
    pugi::xml_node job = Parse(doc, "<job/>");
    WriteAttribute(job, "state", "new");
    EXPECT_EQ(ReadAttribute(job, "state"), "new");
    WriteAttribute(job, "state", "done");
    EXPECT_EQ(ReadAttribute(job, "state"), "done");
    // The second write replaced the value instead of adding a second attribute.
    EXPECT_EQ(std::distance(job.attributes_begin(), job.attributes_end()), 1);
}

TEST(XmlChildText, SecondWriteReplacesTheFirstInPlace)
{
    pugi::xml_document doc;
    pugi::xml_node report = Parse(doc, "<report><a/><name>x<b/>y</name><c/></report>");
    // The existing name element holds mixed text and a child. The write replaces all of it with
    // the text, in place between a and c, while a new name is appended at the end and its < is
    // escaped.
    WriteChildText(report, "name", "first");
    WriteChildText(report, "name", "second");
    WriteChildText(report, "added", "1 < 2");
    EXPECT_EQ(DocumentXml(doc).substr(DocumentXml(doc).find("<report")),
              "<report>\n  <a />\n  <name>second</name>\n  <c />\n  <added>1 &lt; 2</added>\n"
              "</report>\n");
}

TEST(XmlChildText, NameIsAnElementNameNotAnExpression)
{
    pugi::xml_document doc;
    pugi::xml_node root = Parse(doc, "<r><x/><y/></r>");
    // A processing instruction named pi, which WriteChildText must not take for the element.
    root.append_child(pugi::node_pi).set_name("pi");
    // Names with |, * or a space are refused rather than evaluated. The check for "t<" confirms
    // that no element received the text.
    EXPECT_THROW(WriteChildText(root, "x|y", "t"), EQTXException);
    EXPECT_THROW(WriteChildText(root, "*", "t"), EQTXException);
    EXPECT_THROW(WriteAttribute(root, "a b", "t"), EQTXException);
    EXPECT_EQ(DocumentXml(doc).find("t<"), std::string::npos) << DocumentXml(doc);

    WriteChildText(root, "pi", "text");
    // A processing instruction of that name is no child element.
    EXPECT_EQ(root.last_child().type(), pugi::node_element);
    // A new element is appended holding the text.
    EXPECT_EQ(root.last_child().text().get(), std::string("text"));
}

// The support report writes its rows itself: their text must read exactly as
// the document writer lays out a child's text.
TEST(XmlChildText, CharacterDataAsTheDocumentWriterWritesIt)
{
    const std::string texts[] = {"plain",        "a & b < c > d ]]>", "\"quoted\" 'single'\r\nline\ttab",
                                 "caf\xE9 \x80", "caf\xC3\xA9",       std::string("nul\0 bell\x07", 10)};
    for (const std::string& text : texts) {
        pugi::xml_document doc;
        WriteChildText(doc.append_child("x"), "y", text);
        const std::string xml = DocumentXml(doc);
        // The text between <y> and </y> in the saved form; AppendCharacterData must produce the
        // same bytes.
        const std::size_t begin = xml.find("<y>") + 3;
        std::string written;
        AppendCharacterData(written, text);
        EXPECT_EQ(written, xml.substr(begin, xml.find("</y>") - begin)) << text;
    }
}

TEST(XmlSelect, VariablesAreBoundNotPasted)
{
    pugi::xml_document doc;
    pugi::xml_node root = Parse(doc, R"(<q>
        <job fileId="a"/>
        <job fileId="it's &quot;quoted&quot;"/>
        <job fileId="b"/>
    </q>)");
    const std::string tricky = "it's \"quoted\"";
    // $fileId is bound as a variable, so a value holding both quote kinds, which no XPath string
    // literal could spell, still matches.
    const auto found = SelectNodes(root, "//job[@fileId=$fileId]", {{"fileId", tricky}});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(ReadAttribute(found[0].node(), "fileId"), tricky);

    // A value written to escape a pasted predicate matches nothing.
    for (const char* escape : {"x\" or \"1\"=\"1", "x' or '1'='1"})
        EXPECT_TRUE(SelectNodes(root, "//job[@fileId=$fileId]", {{"fileId", escape}}).empty());
}

TEST(XmlSelect, DocumentOrderAndSingleNode)
{
    pugi::xml_document doc;
    pugi::xml_node root = Parse(doc, R"(<rules>
        <rule ruleId="1" practiceCode="P"/><g><rule ruleId="2" practiceCode="P"/></g>
        <rule ruleId="3" practiceCode="Q"/></rules>)");
    // //rule returns matches in document order, including the one nested in g, so ids 1, 2, 3.
    const auto all = SelectNodes(root, "//rule");
    ASSERT_EQ(all.size(), 3u);
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(ReadAttribute(all[i].node(), "ruleId"), std::to_string(i + 1));

    const pugi::xml_node rule =
        SelectSingleNode(root, "//rule[@ruleId=$id][@practiceCode=$pc]", {{"id", "2"}, {"pc", "P"}});
    EXPECT_EQ(ReadAttribute(rule, "ruleId"), "2");
    // No match gives a null node, which tests false.
    EXPECT_FALSE(SelectSingleNode(root, "//rule[@ruleId=$id]", {{"id", "9"}}));
    // An unbound variable throws rather than giving an empty result.
    EXPECT_THROW(SelectNodes(root, "//rule[@ruleId=$unbound]"), EQTXException);
}

TEST(XmlDocument, UnparsableTextLeavesTheDocumentEmpty)
{
    pugi::xml_document doc;
    LoadXml(doc, "<a><b/></a>");
    // A failed parse leaves the document empty instead of keeping the earlier tree.
    LoadXml(doc, "<a><b></a>");
    EXPECT_FALSE(doc.first_child());
    EXPECT_TRUE(SelectNodes(doc, "//b").empty());
    LoadXml(doc, "");
    EXPECT_FALSE(doc.first_child());
}

TEST(XmlDocument, SaveWritesUtf8WithDeclarationAndNoTemporary)
{
    test::TempDir dir;
    pugi::xml_document doc;
    Parse(doc, "<index><job fileId=\"caf\xC3\xA9\"/></index>");
    const std::string path = (dir.Path() / "index.xml").string();
    SaveXml(doc, path);
    const std::string saved = test::ReadFile(path);
    // The declaration comes first, followed by a newline, and the attribute bytes are stored as
    // they were.
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\"?>\n", 0), 0u) << saved;
    EXPECT_NE(saved.find("fileId=\"caf\xC3\xA9\""), std::string::npos);
    // Only the saved file is in the folder, so no temporary is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);

    pugi::xml_document back;
    LoadXml(back, saved);
    EXPECT_EQ(ReadAttribute(back.document_element().child("job"), "fileId"), "caf\xC3\xA9");
}

TEST(XmlConversions, Braces)
{
    const std::string braced = "{0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}";
    const std::string stored = StripBraces(braced);
    EXPECT_EQ(stored, "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9");
    EXPECT_EQ(AddBraces(stored), braced);
    // The first and last characters are removed whatever they are, so "ab" becomes "" and "[x]"
    // becomes "x". Empty input stays empty.
    EXPECT_EQ(StripBraces("ab"), "");
    EXPECT_EQ(StripBraces(""), "");
    EXPECT_EQ(StripBraces("[x]"), "x");
}

TEST(XmlConversions, TextToBool)
{
    // true and false match in any case. Numbers, hex and fractions included, are true when
    // non-zero, so "0.0" is false, and empty text is false.
    const std::pair<const char*, bool> cases[] = {
        {"", false},   {"true", true},  {"TRUE", true},   {"tRuE", true},   {"1", true},
        {"-7", true},  {"0x10", true},  {"false", false}, {"False", false}, {"0", false},
        {"1.5", true}, {"-0.25", true}, {"0.0", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TextToBool(text), expected) << text;
    // Other words, trailing characters, a lone space, nan and inf are all refused.
    for (const char* bad : {"yes", "truee", " ", "1.5x", "nan", "inf"}) {
        try {
            TextToBool(bad);
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + std::string(bad) + "' is not a valid boolean value");
        }
    }
}

TEST(XmlConversions, TextToDateTime)
{
    // With day-first dates, "02/01/2024" below is 2 January.
    test::ScopedEnv date("ShortDateFormat", "dd/mm/yyyy");
    test::ScopedEnv time("LongTimeFormat", "hh:nn:ss");
    // Empty text gives 0, which IsDateSet treats as no date.
    EXPECT_EQ(TextToDateTime(""), 0);
    EXPECT_FALSE(IsDateSet(TextToDateTime("")));
    EXPECT_DOUBLE_EQ(TextToDateTime("02/01/2024 06:00:00"), EncodeDateTime(2024, 1, 2, 6));
    try {
        TextToDateTime("soon");
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'soon' is not a valid date and time");
    }
}

TEST(XmlConversions, NewGuidTextIsBracedUpperCase)
{
    const std::string guid = NewGuidText();
    // Braces around upper-case hex in groups of 8, 4, 4, 4 and 12.
    const std::regex braced(R"(\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\})");
    EXPECT_TRUE(std::regex_match(guid, braced)) << guid;
    // Two calls give different values.
    EXPECT_NE(guid, NewGuidText());
}

} // namespace
} // namespace k4
