#pragma once
// Format with the runtime's semantics: "%[index:][-][width][.precision]type"
// with the types s (text), d (integer) and u, x (integer), and "%%". A pattern that
// asks for a missing argument raises EConvertError "No argument for format '%s'";
// one whose type does not fit its argument, or that is malformed, raises
// EConvertError "Format '%s' invalid or incompatible with argument".
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace k4 {

class FormatArg {
public:
    FormatArg(std::string_view text) : value_(std::string(text)) {}
    FormatArg(const std::string& text) : value_(text) {}
    FormatArg(const char* text) : value_(std::string(text)) {}
    FormatArg(int value) : value_(static_cast<int64_t>(value)) {}
    FormatArg(long value) : value_(static_cast<int64_t>(value)) {}
    FormatArg(long long value) : value_(static_cast<int64_t>(value)) {}
    FormatArg(unsigned value) : value_(static_cast<int64_t>(value)) {}

    bool IsText() const { return std::holds_alternative<std::string>(value_); }
    const std::string& Text() const { return std::get<std::string>(value_); }
    int64_t Integer() const { return std::get<int64_t>(value_); }

private:
    std::variant<std::string, int64_t> value_;
};

std::string Format(std::string_view pattern, const std::vector<FormatArg>& args);

// A path from a Windows pattern: backslashes of the pattern become the native
// separator, then Format. Arguments are used as they are.
std::string FormatPath(std::string_view pattern, const std::vector<FormatArg>& args);

} // namespace k4
