#pragma once
// Helpers over pugixml, the XML DOM with XPath 1.0 of the system. Values never
// go into an XPath text: they are bound as variables ($name).
#include "framework/QTXExceptions.h"
#include "platform/DateTime.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace k4 {

// A stored document that does not parse; the message is the parser's and the offset.
K4_DECLARE_EXCEPTION(EXmlParseError, EQTXException)

// pugixml always selects with XPath 1.0; kept so that callers state it.
void UseXPath(pugi::xml_document& doc);

pugi::xml_attribute FindAttribute(pugi::xml_node node, std::string_view name);
std::string ReadAttribute(pugi::xml_node node, std::string_view name);
// 0 when absent; EConvertError "'%s' is not a valid integer value" otherwise.
int32_t ReadIntAttribute(pugi::xml_node node, std::string_view name);
// The same for an attribute found already (a null one is absent).
int32_t IntAttributeValue(pugi::xml_attribute attribute);
void WriteAttribute(pugi::xml_node node, std::string_view name, std::string_view text);
// The child element of that name (created last when absent) gets the text,
// which replaces everything it held.
void WriteChildText(pugi::xml_node element, std::string_view childName, std::string_view text);
// The text as the documents here hold it: valid UTF-8 (bytes that are not
// UTF-8 read as Windows-1252), characters XML forbids (most controls) as U+FFFD.
// What leaves the system as text (plugin output, metrics) is converted so too.
std::string XmlText(std::string_view text);
// Appends the text as character data, as the documents here are written: made
// valid as WriteChildText makes it, '&', '<' and '>' escaped.
void AppendCharacterData(std::string& out, std::string_view text);

using XPathVariables = std::vector<std::pair<std::string, std::string>>;
// Nodes matching the query in document order, with each $name bound to its text.
pugi::xpath_node_set SelectNodes(pugi::xml_node node, const char* query, const XPathVariables& variables = {});
pugi::xml_node SelectSingleNode(pugi::xml_node node, const char* query, const XPathVariables& variables = {});

// Loads XML text; a text that does not parse leaves the document empty.
void LoadXml(pugi::xml_document& doc, std::string_view text);
// The same, parsing the text where it lies, without a copy: the document
// refers into text, which must outlive it unchanged. With pugi::parse_full,
// comments, processing instructions and the declaration are kept, for a
// document that is written back whole.
void LoadXmlInPlace(pugi::xml_document& doc, std::string& text, unsigned options = pugi::parse_default);
// As LoadXmlInPlace, but a text that does not parse, or whose elements nest
// deeper than maxDepth levels, raises EXmlParseError with the parser's message
// and the byte offset ("Start-end tags mismatch at 120"); the document is then
// empty. A maxDepth of NoDepthLimit looks at no depth.
inline constexpr int NoDepthLimit = 0;
void ParseXmlInPlace(pugi::xml_document& doc, std::string& text, unsigned options, int maxDepth);
std::string DocumentXml(const pugi::xml_document& doc);
// Saves atomically (temporary file, flush, rename); EInOutError on failure.
void SaveXml(const pugi::xml_document& doc, std::string_view path);

std::string StripBraces(std::string_view text);
std::string AddBraces(std::string_view text);
// 0 for empty text; EConvertError "'%s' is not a valid date and time".
TDateTime TextToDateTime(std::string_view text);
// The same with formats read once by a caller that converts many dates.
TDateTime TextToDateTime(std::string_view text, const FormatSettings& settings);
// false for empty; numbers non-zero true; True/False any case; else EConvertError
// "'%s' is not a valid boolean value".
bool TextToBool(std::string_view text);
std::string NewGuidText();

} // namespace k4
