#pragma once
// A practice client's store in a scratch folder, with helpers that write and
// read its items, and rules documents built from attribute lists.
#include "TempDir.h"
#include "TestDoubles.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

namespace k4::test {

using Attributes = std::initializer_list<std::pair<const char*, std::string>>;

// A rule element with these attributes, values escaped.
std::string RuleXml(Attributes attributes);
// A rules document around the given elements.
std::string RulesXml(const std::string& elements);

class RulesStore {
public:
    RulesStore();
    void Write(const std::string& item, const std::string& text);
    // The item's text; nothing written reads as empty.
    std::string Read(const std::string& item) const;
    bool Has(const std::string& item) const;
    std::filesystem::path StoreFolder() const { return dir.Path() / "win" / "QTMStore"; }

    TempDir dir;
    ScopedEnv winDir;
    ScopedEnv computerName;
};

} // namespace k4::test
