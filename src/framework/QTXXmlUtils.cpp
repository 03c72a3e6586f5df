#include "framework/QTXXmlUtils.h"

#include "framework/QTXExceptions.h"
#include "platform/Convert.h"
#include "platform/FileContent.h"
#include "platform/IniFile.h"
#include "platform/System.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

namespace k4 {

namespace {

// The first child element of that name; other node kinds with a name (processing
// instructions) do not count, as they would not for the XPath "./name".
pugi::xml_node ChildElement(pugi::xml_node element, const std::string& name)
{
    for (pugi::xml_node child : element.children(name.c_str())) {
        if (child.type() == pugi::node_element)
            return child;
    }
    return {};
}

void Require(bool done, const std::string& what)
{
    if (!done)
        throw EQTXException("XML operation failed: " + what);
}

bool IsNameStart(unsigned char c)
{
    return std::isalpha(c) || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c)
{
    return IsNameStart(c) || std::isdigit(c) || c == '-' || c == '.';
}

// The DOM refuses names that are not XML names; pugixml would write them as given.
void CheckName(const std::string& name)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    const bool valid = !name.empty() && IsNameStart(bytes[0]) && std::all_of(bytes, bytes + name.size(), IsNameChar);
    if (!valid)
        throw EQTXException("'" + name + "' is not a valid XML name");
}

bool IsXmlChar(char32_t code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
}

// Text as an XML 1.0 document may hold it, so that what the system writes
// always parses: bytes that are not UTF-8 come from Windows-1252, and
// characters XML forbids (most controls) become U+FFFD.
// Plain ASCII without control characters other than tab and line ends: the
// usual text, which needs no conversion.
bool IsPlainXmlText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 0x20 && byte < 0x80) || byte == 0x9 || byte == 0xA || byte == 0xD;
    });
}

} // namespace

std::string XmlText(std::string_view text)
{
    if (IsPlainXmlText(text))
        return std::string(text);
    const std::string utf8 = platform::AnsiFallbackToUtf8(text);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t length = platform::Utf8SequenceLength(utf8, pos);
        const std::string_view sequence(utf8.data() + pos, length);
        if (IsXmlChar(platform::DecodeUtf8(sequence)))
            out.append(sequence);
        else
            platform::AppendUtf8(out, 0xFFFD);
        pos += length;
    }
    return out;
}

namespace {

// Finds the first element deeper than the limit, walking without recursion.
class DepthWalker : public pugi::xml_tree_walker {
public:
    explicit DepthWalker(int maxDepth) : maxDepth_(maxDepth) {}
    bool for_each(pugi::xml_node& node) override
    {
        if (node.type() != pugi::node_element || depth() < maxDepth_)
            return true;
        tooDeep_ = node;
        return false;
    }
    pugi::xml_node TooDeep() const { return tooDeep_; }

private:
    int maxDepth_;
    pugi::xml_node tooDeep_;
};

[[noreturn]] void RefuseParse(pugi::xml_document& doc, const std::string& message, std::ptrdiff_t offset)
{
    doc.reset();
    throw EXmlParseError(message + " at " + std::to_string(offset));
}

} // namespace

void UseXPath(pugi::xml_document&) {}

pugi::xml_attribute FindAttribute(pugi::xml_node node, std::string_view name)
{
    return node.attribute(std::string(name).c_str());
}

std::string ReadAttribute(pugi::xml_node node, std::string_view name)
{
    return FindAttribute(node, name).value();
}

int32_t ReadIntAttribute(pugi::xml_node node, std::string_view name)
{
    return IntAttributeValue(FindAttribute(node, name));
}

int32_t IntAttributeValue(pugi::xml_attribute attribute)
{
    if (!attribute)
        return 0;
    const std::string_view value = attribute.value();
    if (const auto number = platform::TryStrToInt(value))
        return *number;
    throw EConvertError("'" + std::string(value) + "' is not a valid integer value");
}

void WriteAttribute(pugi::xml_node node, std::string_view name, std::string_view text)
{
    const std::string key(name);
    pugi::xml_attribute attribute = node.attribute(key.c_str());
    if (!attribute) {
        CheckName(key);
        attribute = node.append_attribute(key.c_str());
    }
    Require(attribute.set_value(XmlText(text).c_str()), "set attribute '" + key + "'");
}

void WriteChildText(pugi::xml_node element, std::string_view childName, std::string_view text)
{
    const std::string name(childName);
    pugi::xml_node child = ChildElement(element, name);
    if (!child) {
        CheckName(name);
        child = element.append_child(name.c_str());
    }
    Require(child && child.remove_children(), "write child '" + name + "'");
    if (!text.empty()) {
        pugi::xml_node content = child.append_child(pugi::node_pcdata);
        Require(content.set_value(XmlText(text).c_str()), "write child '" + name + "'");
    }
}

void AppendCharacterData(std::string& out, std::string_view text)
{
    for (const char c : XmlText(text)) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
}

pugi::xpath_node_set SelectNodes(pugi::xml_node node, const char* query, const XPathVariables& variables)
{
    pugi::xpath_variable_set bound;
    for (const auto& [name, value] : variables)
        Require(bound.set(name.c_str(), value.c_str()), "bind XPath variable '" + name + "'");
    try {
        pugi::xpath_query compiled(query, &bound);
        pugi::xpath_node_set nodes = compiled.evaluate_node_set(node);
        nodes.sort();
        return nodes;
    } catch (const pugi::xpath_exception& e) {
        throw EQTXException(std::string("Invalid XPath '") + query + "': " + e.what());
    }
}

pugi::xml_node SelectSingleNode(pugi::xml_node node, const char* query, const XPathVariables& variables)
{
    return SelectNodes(node, query, variables).first().node();
}

void LoadXml(pugi::xml_document& doc, std::string_view text)
{
    doc.reset();
    if (!doc.load_buffer(text.data(), text.size()))
        doc.reset();
}

void LoadXmlInPlace(pugi::xml_document& doc, std::string& text, unsigned options)
{
    doc.reset();
    if (!doc.load_buffer_inplace(text.data(), text.size(), options))
        doc.reset();
}

void ParseXmlInPlace(pugi::xml_document& doc, std::string& text, unsigned options, int maxDepth)
{
    doc.reset();
    const pugi::xml_parse_result parsed = doc.load_buffer_inplace(text.data(), text.size(), options);
    if (!parsed)
        RefuseParse(doc, parsed.description(), parsed.offset);
    if (maxDepth == NoDepthLimit)
        return;
    DepthWalker walker(maxDepth);
    doc.traverse(walker);
    if (walker.TooDeep())
        RefuseParse(doc, "Elements nested deeper than " + std::to_string(maxDepth) + " levels",
                    walker.TooDeep().offset_debug());
}

std::string DocumentXml(const pugi::xml_document& doc)
{
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

void SaveXml(const pugi::xml_document& doc, std::string_view path)
{
    platform::WriteFileAtomically(path, DocumentXml(doc));
}

std::string StripBraces(std::string_view text)
{
    if (text.size() < 3)
        return {};
    return std::string(text.substr(1, text.size() - 2));
}

std::string AddBraces(std::string_view text)
{
    return "{" + std::string(text) + "}";
}

TDateTime TextToDateTime(std::string_view text)
{
    return TextToDateTime(text, UserFormatSettings());
}

TDateTime TextToDateTime(std::string_view text, const FormatSettings& settings)
{
    if (text.empty())
        return 0;
    return StrToDateTime(text, settings);
}

bool TextToBool(std::string_view text)
{
    if (text.empty())
        return false;
    if (const auto number = platform::TryStrToInt(text))
        return *number != 0;
    // Decimal numbers count too ("0.0" is false), read without the locale.
    double decimal = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), decimal);
    if (error == std::errc() && end == text.data() + text.size() && std::isfinite(decimal))
        return decimal != 0;
    if (platform::SameTextAscii(text, "True"))
        return true;
    if (platform::SameTextAscii(text, "False"))
        return false;
    throw EConvertError("'" + std::string(text) + "' is not a valid boolean value");
}

std::string NewGuidText()
{
    return platform::NewGuid();
}

} // namespace k4
