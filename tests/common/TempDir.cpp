#include "TempDir.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace k4::test {

TempDir::TempDir()
{
    // A fresh name that nobody else holds (create_directory says whether it was
    // new), private to its owner.
    static thread_local std::mt19937_64 names{std::random_device{}()};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = base / ("k4test-" + std::to_string(names() % 1000000000000));
        if (std::filesystem::create_directory(candidate)) {
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all);
            path_ = std::move(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a scratch folder");
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(std::string_view relative, std::string_view content)
{
    // Names are UTF-8, as the product's are; a narrow path would be the ANSI
    // code page on Windows.
    std::filesystem::path file = path_ / std::filesystem::path(std::u8string(relative.begin(), relative.end()));
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    const std::u8string written = file.make_preferred().u8string();
    return {written.begin(), written.end()};
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Native(std::string_view path)
{
    return std::filesystem::path(path).make_preferred().string();
}

ScopedEnv::ScopedEnv(std::string name, const char* value) : name_(std::move(name))
{
    const char* old = std::getenv(name_.c_str());
    had_ = old != nullptr;
    if (had_)
        old_ = old;
    Set(value);
}

ScopedEnv::~ScopedEnv()
{
    Set(had_ ? old_.c_str() : nullptr);
}

void ScopedEnv::Set(const char* value) const
{
#ifdef _WIN32
    // An empty value removes the variable there.
    _putenv_s(name_.c_str(), value ? value : "");
#else
    if (value)
        setenv(name_.c_str(), value, 1);
    else
        unsetenv(name_.c_str());
#endif
}

} // namespace k4::test
