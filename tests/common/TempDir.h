#pragma once
// A scratch folder for one test, removed with everything in it afterwards, and
// small helpers to lay files and environment variables out in it.
#include <filesystem>
#include <string>
#include <string_view>

namespace k4::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string Str() const { return path_.string(); }
    // Writes a file below the folder (creating its folders); returns its path
    // in the system's own form.
    std::string Write(std::string_view relative, std::string_view content);

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);

// The path with each '/' turned into the system's own separator, as the system
// names its files to the user.
std::string Native(std::string_view path);

// Sets (or, with nullptr, unsets) an environment variable for the scope.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const char* value);
    ScopedEnv(std::string name, const std::filesystem::path& value) : ScopedEnv(std::move(name), value.string().c_str())
    {
    }
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Set(const char* value) const;

    std::string name_;
    bool had_;
    std::string old_;
};

} // namespace k4::test
