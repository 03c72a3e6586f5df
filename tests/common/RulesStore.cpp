#include "RulesStore.h"

#include <pugixml.hpp>

#include <sstream>

namespace k4::test {

std::string RuleXml(Attributes attributes)
{
    pugi::xml_document doc;
    pugi::xml_node rule = doc.append_child("rule");
    for (const auto& [name, value] : attributes)
        rule.append_attribute(name).set_value(value.c_str());
    std::ostringstream text;
    doc.save(text, "", pugi::format_raw | pugi::format_no_declaration);
    return text.str();
}

std::string RulesXml(const std::string& elements)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ReportEvents>" + elements + "</ReportEvents>\n";
}

RulesStore::RulesStore() : winDir("WinDir", (dir.Str() + "/win").c_str()), computerName("ComputerName", "PC1")
{
    std::filesystem::create_directories(StoreFolder());
}

void RulesStore::Write(const std::string& item, const std::string& text)
{
    dir.Write("win/QTMStore/" + item, text);
}

std::string RulesStore::Read(const std::string& item) const
{
    return Has(item) ? ReadFile(StoreFolder() / item) : std::string();
}

bool RulesStore::Has(const std::string& item) const
{
    return std::filesystem::exists(StoreFolder() / item);
}

} // namespace k4::test
