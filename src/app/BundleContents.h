#pragma once
// What the support bundle holds beyond the collected files, so that a support
// desk has what it asks for first: the settings files in use, listings of the
// client's Keys and Queue folders (name, size, time; never contents) and the
// facts of this computer. And, when asked, the pseudonyms that stand for the
// practice code and the computer and user names throughout the bundle.
#include "model/SystemFacts.h"
#include "support/FileCollection.h"

#include <string>
#include <utility>
#include <vector>

namespace k4 {

// K4Client.INI, QTMClient.INI, the logging settings, the Vellix settings and
// the checks file as "settings/…", the dashboard's own log as "dashboard/…".
std::vector<CollectedItem> SettingsFiles(const std::string& checksFile);

// "listings/Keys.txt", "listings/Queue.txt" and "facts.txt", by member name.
std::vector<std::pair<std::string, std::string>> BundleTexts(const SystemFacts& facts);

// The practice code, computer and user name with their pseudonyms
// ("PRACTICE-1", "COMPUTER-1", "USER-1"); names that are empty are left out.
std::vector<std::pair<std::string, std::string>> PseudonymsFor(const SystemFacts& facts);

} // namespace k4
