#pragma once
// What is removed from a collected file on its way into the support bundle:
// the service token's text wherever it stands, the values of INI keys that
// name a secret, and the credentials in URLs. Only the rule and how often it
// fired are kept; the values are never kept, logged or shown.
#include <string>
#include <string_view>
#include <vector>

namespace k4 {

struct RedactionCount {
    std::string Rule;
    int Count = 0;
};

// Rule names, as the manifest gives them.
inline constexpr char TokenRule[] = "service token";
inline constexpr char IniSecretRule[] = "secret INI value";
inline constexpr char UrlCredentialsRule[] = "URL credentials";

inline constexpr char Mask[] = "********";

class Redactor {
public:
    // The secrets whose text is removed anywhere (the token); empty ones are
    // ignored. Matched without regard to case.
    explicit Redactor(const std::vector<std::string>& secrets);

    // A text gets every rule. Content that is not text (it holds a NUL byte)
    // only loses the secrets, each replaced by as many '*' as it has
    // characters, so that what a binary file holds stays where it was.
    // Returns the rules that fired, in the order above, each once.
    std::vector<RedactionCount> Filter(std::string& content) const;

    static bool IsText(std::string_view content);

private:
    int ReplaceSecrets(std::string& content, bool keepLength) const;

    std::vector<std::string> secrets_; // lower case
};

} // namespace k4
