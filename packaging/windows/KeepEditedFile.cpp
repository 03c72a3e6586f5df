// Run by the installer as it removes the dashboard: deletes the checks file
// when it still holds what the installer put there, and keeps it when the
// practice changed it.
//
//   k4keepedited FILE PRISTINE_COPY
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string Content(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3)
        return 2;
    const std::filesystem::path file = argv[1];
    const std::filesystem::path pristine = argv[2];
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error) || !std::filesystem::is_regular_file(pristine, error))
        return 1;
    if (Content(file) != Content(pristine))
        return 0;
    return std::filesystem::remove(file, error) ? 0 : 1;
}
