#include "support/Redaction.h"

#include <algorithm>
#include <cctype>

namespace k4 {

namespace {

// Parts of key names that say the value is a secret.
const char* const SecretKeyParts[] = {"token",      "password",    "passwd",    "pwd",        "secret",
                                      "apikey",     "api_key",     "api-key",   "passphrase", "credential",
                                      "privatekey", "private_key", "accesskey", "access_key"};

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool IsKeyCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '-' || c == ' ';
}

bool NamesSecret(std::string_view key)
{
    const std::string lower = Lower(key);
    return std::any_of(std::begin(SecretKeyParts), std::end(SecretKeyParts),
                       [&](const char* part) { return lower.find(part) != std::string::npos; });
}

// "Password = value": the value becomes the mask. Only a line that starts with
// a plain key counts, so that markup ("<td>Password=") is left alone.
int RedactIniValue(std::string& line)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0)
        return 0;
    const std::string_view key = std::string_view(line).substr(0, equals);
    if (!std::all_of(key.begin(), key.end(), IsKeyCharacter) || !NamesSecret(key))
        return 0;
    std::size_t first = line.find_first_not_of(" \t", equals + 1);
    std::size_t end = line.size();
    while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r'))
        --end;
    if (first == std::string::npos || first >= end || line.compare(first, end - first, Mask) == 0)
        return 0;
    line.replace(first, end - first, Mask);
    return 1;
}

// "scheme://user:pass@host" → "scheme://****:****@host".
int RedactUrlCredentials(std::string& line)
{
    int count = 0;
    for (std::size_t scheme = line.find("://"); scheme != std::string::npos; scheme = line.find("://", scheme + 3)) {
        const std::size_t start = scheme + 3;
        const std::size_t at = line.find_first_of("@/?#\\ \t\r\"'<>()[]{},;", start);
        if (at == std::string::npos || line[at] != '@' || at == start)
            continue;
        const bool withPassword = line.find(':', start) < at;
        const std::string masked = withPassword ? "****:****" : "****";
        if (line.compare(start, at - start, masked) == 0)
            continue;
        line.replace(start, at - start, masked);
        ++count;
    }
    return count;
}

void Add(std::vector<RedactionCount>& counts, const char* rule, int count)
{
    if (count > 0)
        counts.push_back({rule, count});
}

} // namespace

Redactor::Redactor(const std::vector<std::string>& secrets)
{
    for (const std::string& secret : secrets) {
        if (!secret.empty())
            secrets_.push_back(Lower(secret));
    }
}

bool Redactor::IsText(std::string_view content)
{
    return content.find('\0') == std::string_view::npos;
}

int Redactor::ReplaceSecrets(std::string& content, bool keepLength) const
{
    int count = 0;
    for (const std::string& secret : secrets_) {
        const std::string lower = Lower(content);
        if (lower.find(secret) == std::string::npos)
            continue;
        const std::string mask = keepLength ? std::string(secret.size(), '*') : std::string(Mask);
        std::string out;
        out.reserve(content.size());
        std::size_t pos = 0;
        for (std::size_t found = lower.find(secret); found != std::string::npos; found = lower.find(secret, pos)) {
            out.append(content, pos, found - pos).append(mask);
            pos = found + secret.size();
            ++count;
        }
        out.append(content, pos);
        content = std::move(out);
    }
    return count;
}

std::vector<RedactionCount> Redactor::Filter(std::string& content) const
{
    std::vector<RedactionCount> counts;
    const bool text = IsText(content);
    Add(counts, TokenRule, ReplaceSecrets(content, !text));
    if (!text)
        return counts;
    int iniValues = 0;
    int urls = 0;
    std::string out;
    out.reserve(content.size());
    for (std::size_t start = 0; start < content.size();) {
        const std::size_t newline = content.find('\n', start);
        const std::size_t end = newline == std::string::npos ? content.size() : newline + 1;
        std::string line = content.substr(start, end - start);
        iniValues += RedactIniValue(line);
        urls += RedactUrlCredentials(line);
        out += line;
        start = end;
    }
    content = std::move(out);
    Add(counts, IniSecretRule, iniValues);
    Add(counts, UrlCredentialsRule, urls);
    return counts;
}

} // namespace k4
