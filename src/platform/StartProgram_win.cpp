#include "platform/StartProgram_win.h"

#include "platform/Convert.h"

namespace k4::platform {

namespace {

void AppendQuoted(std::wstring& line, const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    // Backslashes are literal except before a '"': there each one is doubled,
    // and the quote itself escaped, or the closing quote of the argument.
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// A batch file's arguments go through cmd.exe, whose own rules no quoting
// makes safe: one of these characters in them could run other commands.
bool UnsafeForBatch(const std::string& program, const std::vector<std::string>& arguments)
{
    const std::string upper = UpperCaseAscii(program);
    if (!upper.ends_with(".BAT") && !upper.ends_with(".CMD"))
        return false;
    for (const std::string& argument : arguments)
        if (argument.find_first_of("\"%^&|<>!()\r\n") != std::string::npos)
            return true;
    return false;
}

} // namespace

std::wstring CommandLineFor(const std::string& program, const std::vector<std::string>& arguments)
{
    // The program name ends at the next '"', whatever comes before it.
    if (program.find('"') != std::string::npos)
        return {};
    std::wstring line = L'"' + Widen(program) + L'"';
    for (const std::string& argument : arguments) {
        line += L' ';
        AppendQuoted(line, Widen(argument));
    }
    return line;
}

std::string StartProgram(const std::string& program, const std::vector<std::string>& arguments, DWORD flags,
                         PROCESS_INFORMATION& started)
{
    std::wstring line = CommandLineFor(program, arguments);
    if (line.empty())
        return "A program name cannot hold a '\"'";
    if (UnsafeForBatch(program, arguments))
        return "A batch file cannot be given an argument holding one of \" % ^ & | < > ! ( )";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags | CREATE_UNICODE_ENVIRONMENT, nullptr,
                          nullptr, &startup, &started))
        return LastErrorText();
    return {};
}

} // namespace k4::platform
