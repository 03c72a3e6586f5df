#pragma once
// What is removed from a collected file on its way into the support bundle:
// the service token's text wherever it stands and however it is encoded,
// every GUID that is not a known job's when the token could not be read, and
// the values that the rules of the table in Redaction.cpp recognise as
// secrets (settings named like one, authorization and cookie headers,
// passwords in connection strings and phrases, URL credentials). Only the rule
// and how often it fired are kept; the values are never kept, logged or shown.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace k4 {

struct RedactionCount {
    std::string Rule;
    int Count = 0;
};

// Rule names, as the manifest gives them.
inline constexpr char TokenRule[] = "service token";
inline constexpr char GuidRule[] = "unknown GUID";
inline constexpr char PseudonymRule[] = "pseudonym";
inline constexpr char IniSecretRule[] = "secret INI value";
inline constexpr char AuthorizationRule[] = "authorization header";
inline constexpr char CookieRule[] = "cookie header";
inline constexpr char ConnectionPasswordRule[] = "connection string password";
inline constexpr char PasswordPhraseRule[] = "password phrase";
inline constexpr char UrlCredentialsRule[] = "URL credentials";

// What a text value becomes: '*' in the value's length class (8, 16, 32, 64
// or 128 characters), so that a reader sees roughly how long it was, never
// its characters.
std::string MaskFor(std::size_t length);

struct RedactionSecrets {
    std::vector<std::string> Secrets; // their text is removed anywhere; empty ones ignored
    // When the token could not be read: every GUID but these (job file ids)
    // is removed too, since the token is one.
    bool MaskUnknownGuids = false;
    std::vector<std::string> KnownGuids;
    // Obfuscation: each name (the practice code, the computer and user names)
    // is replaced by its pseudonym wherever it stands as a word of its own,
    // without regard to case.
    std::vector<std::pair<std::string, std::string>> Pseudonyms;
};

class Redactor {
public:
    explicit Redactor(const RedactionSecrets& secrets);

    // A text gets every rule. Content that is not text (it holds a NUL byte:
    // a binary file or UTF-16) only loses the secrets, found in ASCII,
    // UTF-16LE and UTF-16BE, and the unknown GUIDs, each replaced by as many
    // '*' (in its encoding) as it has characters, so that what the file holds
    // stays where it was; a name to obfuscate becomes as many '#'. Secrets are
    // matched without regard to case.
    // Returns the rules that fired, in the order above, each once.
    std::vector<RedactionCount> Filter(std::string& content) const;
    // A file name with the same rules, for the bundle and the manifest alike.
    std::string Name(std::string name) const;

    static bool IsText(std::string_view content);

private:
    int ReplaceSecrets(std::string& content, bool keepLength) const;
    int ReplaceUnknownGuids(std::string& content, bool keepLength) const;
    int ReplacePseudonyms(std::string& content, bool keepLength) const;

    std::vector<std::string> secrets_; // lower case
    bool maskUnknownGuids_;
    std::vector<std::string> knownGuids_;                         // lower case, without braces
    std::vector<std::pair<std::string, std::string>> pseudonyms_; // name in lower case, pseudonym
};

} // namespace k4
