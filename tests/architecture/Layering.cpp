#include "Layering.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace k4::test {

namespace {

// Each folder with what it may include besides itself (the folders below it
// are listed in full, not inferred). docs/architecture.md shows this table.
const std::map<std::string, std::set<std::string>>& AllowedIncludes()
{
    static const std::set<std::string> core = {"platform", "framework", "model"};
    static const std::map<std::string, std::set<std::string>> table = {
        {"platform", {}},
        {"framework", {"platform"}},
        {"model", {"platform", "framework"}},
        {"logging", core},
        {"checks", core},
        {"events", core},
        {"upload", core},
        {"support", core},
        {"upload/service", {"platform", "framework", "model", "upload"}},
        {"app", {"platform", "framework", "model", "logging", "checks", "events", "upload", "support"}},
        {"widgets", core},
        {"logging/gui", {"platform", "framework", "model", "logging", "widgets"}},
        {"events/gui", {"platform", "framework", "model", "events", "widgets"}},
        // The upload progress dialog shows the foreground upload of the service target.
        {"upload/gui", {"platform", "framework", "model", "upload", "upload/service", "widgets"}},
        // The shell composes the pages: each page's own folder reaches its
        // subsystem; of the cores the shell calls only the support report and
        // bundle of its own buttons, and the check run.
        {"app/gui",
         {"platform", "framework", "model", "support", "app", "widgets", "logging/gui", "events/gui", "upload/gui"}},
    };
    return table;
}

// The folder of the table that holds a path below src/: the longest one that
// is a prefix of its folders; empty when none is.
std::string FolderOf(const std::string& relative)
{
    std::string best;
    for (const auto& [folder, allowed] : AllowedIncludes()) {
        const std::string prefix = folder + "/";
        if (relative.compare(0, prefix.size(), prefix) == 0 && folder.size() > best.size())
            best = folder;
    }
    return best;
}

bool IsSource(const fs::path& path)
{
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".cpp";
}

// Headers of an operating system: only the platform layer may include them,
// so that each of its POSIX files can have a Windows twin.
bool IsSystemHeader(const std::string& header)
{
    static const std::regex system(
        R"(^(unistd|fcntl|signal|dirent|poll|pwd|grp|spawn|termios|dlfcn|pthread|netdb|io|direct|windows|winsock2|)"
        R"(ws2tcpip|shellapi|shlobj|tlhelp32|aclapi|psapi)\.h$|^(sys|arpa|netinet)/)",
        std::regex::icase);
    return std::regex_search(header, system);
}

bool IncludesSystemHeader(const std::string& line, std::smatch& match)
{
    static const std::regex angled(R"(^\s*#\s*include\s*<([^>]+)>)");
    return std::regex_search(line, match, angled) && IsSystemHeader(match[1]);
}

std::vector<fs::path> SourceFiles(const fs::path& root)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && IsSource(entry.path()))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

void CheckFile(const fs::path& root, const fs::path& file, std::vector<std::string>& violations)
{
    static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    const std::string relative = fs::relative(file, root).generic_string();
    const std::string folder = FolderOf(relative);
    if (folder.empty()) {
        violations.push_back(relative + ":1: in no folder of the layer table");
        return;
    }
    const std::set<std::string>& allowed = AllowedIncludes().at(folder);
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::smatch match;
        if (folder != "platform" && IncludesSystemHeader(line, match))
            violations.push_back(relative + ":" + std::to_string(number) + ": " + folder +
                                 " includes a system header (" + std::string(match[1]) + ")");
        if (!std::regex_search(line, match, include))
            continue;
        const std::string target = match[1];
        const std::string targetFolder = FolderOf(target);
        if (targetFolder == folder || allowed.count(targetFolder) != 0)
            continue;
        violations.push_back(relative + ":" + std::to_string(number) + ": " + folder + " includes " +
                             (targetFolder.empty() ? "an unknown folder" : targetFolder) + " (" + target + ")");
    }
}

} // namespace

std::vector<std::string> LayeringViolations(const fs::path& root)
{
    std::vector<std::string> violations;
    for (const fs::path& file : SourceFiles(root))
        CheckFile(root, file, violations);
    return violations;
}

std::vector<std::string> SystemHeaderIncludes(const fs::path& root, const std::vector<std::string>& exempt)
{
    std::vector<std::string> includes;
    for (const fs::path& file : SourceFiles(root)) {
        const std::string relative = fs::relative(file, root).generic_string();
        const auto exempted = [&](const std::string& prefix) { return relative.rfind(prefix, 0) == 0; };
        if (std::any_of(exempt.begin(), exempt.end(), exempted))
            continue;
        std::ifstream in(file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch match;
            if (IncludesSystemHeader(line, match))
                includes.push_back(relative + ":" + std::to_string(number) + ": includes a system header (" +
                                   std::string(match[1]) + ")");
        }
    }
    return includes;
}

} // namespace k4::test
