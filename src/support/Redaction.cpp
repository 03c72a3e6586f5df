#include "support/Redaction.h"

#include <algorithm>
#include <cctype>

namespace k4 {

namespace {

// Parts of setting names that say the value is a secret, compared with the
// name's separators (blank, '_', '-', '.') removed and in lower case.
const char* const SecretKeyParts[] = {"pass",  "password", "passwd",     "passphrase", "pwd",      "secret",
                                      "token", "apikey",   "credential", "privatekey", "accesskey"};

constexpr std::string_view LineEnd = "\r\n";
constexpr std::size_t GuidLength = 36; // 8-4-4-4-12 hexadecimal digits

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool IsAlnum(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

bool IsKeyCharacter(char c)
{
    return IsAlnum(c) || c == '_' || c == '.' || c == '-' || c == ' ';
}

std::size_t SkipBlanks(std::string_view line, std::size_t pos)
{
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    return pos;
}

// The end of the line's text, before its line end.
std::size_t TextEnd(std::string_view line)
{
    std::size_t end = line.size();
    while (end > 0 && LineEnd.find(line[end - 1]) != std::string_view::npos)
        --end;
    return end;
}

bool IsMasked(std::string_view value)
{
    return value.find_first_not_of("*{}") == std::string_view::npos;
}

// Masks line[first, end) (blanks at its end kept); 1 when it held a value.
int MaskValue(std::string& line, std::size_t first, std::size_t end)
{
    while (end > first && (line[end - 1] == ' ' || line[end - 1] == '\t'))
        --end;
    if (first >= end || IsMasked(std::string_view(line).substr(first, end - first)))
        return 0;
    line.replace(first, end - first, MaskFor(end - first));
    return 1;
}

// A value that starts with a quote ends at its closing quote, else at one of
// stops or the line's end.
int MaskValueFrom(std::string& line, std::size_t first, std::string_view stops)
{
    first = SkipBlanks(line, first);
    const std::size_t textEnd = TextEnd(line);
    if (first < textEnd && (line[first] == '"' || line[first] == '\'')) {
        const std::size_t close = line.find(line[first], first + 1);
        return MaskValue(line, first + 1, std::min(close, textEnd));
    }
    return MaskValue(line, first, std::min(line.find_first_of(stops, first), textEnd));
}

std::string NormalisedKey(std::string_view key)
{
    std::string normal;
    for (const char c : key) {
        if (IsAlnum(c))
            normal += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return normal;
}

// "Password = value", "ApiKey: value", "  \"client_secret\": \"value\"": a
// setting at the start of a line whose name says it is a secret. After '='
// the name may hold the part anywhere; after ':' (which log lines use too) it
// must end with it, so that "Token refresh failed: timeout" stays.
int RedactSecretSetting(std::string& line)
{
    std::size_t pos = SkipBlanks(line, 0);
    const char quote = pos < line.size() && (line[pos] == '"' || line[pos] == '\'') ? line[pos] : '\0';
    pos += quote ? 1 : 0;
    const std::size_t keyStart = pos;
    while (pos < line.size() && IsKeyCharacter(line[pos]))
        ++pos;
    const std::string key = NormalisedKey(std::string_view(line).substr(keyStart, pos - keyStart));
    if (quote && (pos >= line.size() || line[pos++] != quote))
        return 0;
    pos = SkipBlanks(line, pos);
    if (key.empty() || pos >= line.size() || (line[pos] != '=' && line[pos] != ':'))
        return 0;
    const bool equals = line[pos] == '=';
    const bool secret = std::any_of(std::begin(SecretKeyParts), std::end(SecretKeyParts), [&](const char* part) {
        return equals ? key.find(part) != std::string::npos : key.ends_with(part);
    });
    return secret ? MaskValueFrom(line, pos + 1, equals ? "" : ",") : 0;
}

// Masks the value after each place where one of the words is followed, after
// blanks or a closing quote, by the separator. The word must start the line or
// follow one of boundary (any character but a letter or digit when empty);
// the value ends at one of stops (see MaskValueFrom).
int AfterWords(std::string& line, std::initializer_list<std::string_view> words, char separator,
               std::string_view boundary, std::string_view stops)
{
    int count = 0;
    for (const std::string_view word : words) {
        for (std::size_t found = Lower(line).find(word); found != std::string::npos;
             found = Lower(line).find(word, found + 1)) {
            if (found > 0 && (boundary.empty() ? IsAlnum(line[found - 1])
                                               : boundary.find(line[found - 1]) == std::string_view::npos))
                continue;
            std::size_t pos = found + word.size();
            if (pos < line.size() && (line[pos] == '"' || line[pos] == '\''))
                ++pos;
            pos = SkipBlanks(line, pos);
            if (pos < line.size() && line[pos] == separator)
                count += MaskValueFrom(line, pos + 1, stops);
        }
    }
    return count;
}

// "Authorization: Basic …", "Proxy-Authorization: …": the whole value.
int RedactAuthorization(std::string& line)
{
    return AfterWords(line, {"authorization"}, ':', "", "");
}

// "Cookie: …", "Set-Cookie: …": the whole value.
int RedactCookie(std::string& line)
{
    return AfterWords(line, {"cookie"}, ':', "", "");
}

// "Server=db;User Id=u;Password=p;", "…;Pwd=p": up to the next ';'. Only after
// a blank, ';' or a quote, so that markup ("<td>Password=") stays.
int RedactConnectionPassword(std::string& line)
{
    return AfterWords(line, {"password", "pwd"}, '=', " \t;\"'", ";");
}

// "login failed, password: hunter2": the rest of the line.
int RedactPasswordPhrase(std::string& line)
{
    return AfterWords(line, {"password"}, ':', "", "");
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "scheme://user:pass@host" → "scheme://****:********@host". The password may
// hold '/' and '@': the user information ends at the last '@' of the URL.
int RedactUrlCredentials(std::string& line)
{
    int count = 0;
    for (std::size_t scheme = line.find("://"); scheme != std::string::npos; scheme = line.find("://", scheme + 3)) {
        const std::size_t start = scheme + 3;
        const std::size_t end = std::min(line.find_first_of(" \t\r\n\"'<>", start), line.size());
        const std::size_t at = line.rfind('@', end - 1);
        if (at == std::string::npos || at < start || at == start)
            continue;
        const std::string_view info = std::string_view(line).substr(start, at - start);
        const std::size_t colon = info.find(':');
        const std::string_view user = info.substr(0, colon);
        if (user.find_first_of("/?#\\") != std::string_view::npos || info.find_first_not_of("*:") == std::string::npos)
            continue;
        if (colon != std::string_view::npos) {
            const std::string_view afterColon = info.substr(colon + 1);
            if (AllDigits(afterColon.substr(0, afterColon.find('/'))) && afterColon.find('/') != std::string::npos)
                continue; // "host:8080/path@x": a port, not a password
        }
        const std::string masked =
            colon == std::string_view::npos ? "****" : "****:" + MaskFor(info.size() - colon - 1);
        line.replace(start, at - start, masked);
        ++count;
    }
    return count;
}

struct LineRule {
    const char* Name;
    int (*Apply)(std::string& line);
};

// The rules for a line of text, in the order they are applied (a value masked
// by one is left alone by the next).
const LineRule LineRules[] = {
    {IniSecretRule, RedactSecretSetting},
    {AuthorizationRule, RedactAuthorization},
    {CookieRule, RedactCookie},
    {ConnectionPasswordRule, RedactConnectionPassword},
    {PasswordPhraseRule, RedactPasswordPhrase},
    {UrlCredentialsRule, RedactUrlCredentials},
};

void Add(std::vector<RedactionCount>& counts, const char* rule, int count)
{
    if (count > 0)
        counts.push_back({rule, count});
}

// The secret as it stands in ASCII, UTF-16LE and UTF-16BE text, with the
// '*' that replaces it (as long as it is) in the same encoding.
struct Encoded {
    std::string Needle;
    std::string Stars;
};

std::vector<Encoded> Encodings(const std::string& secret)
{
    Encoded le, be;
    for (const char c : secret) {
        le.Needle.append({c, '\0'});
        be.Needle.append({'\0', c});
        le.Stars.append({'*', '\0'});
        be.Stars.append({'\0', '*'});
    }
    return {{secret, std::string(secret.size(), '*')}, le, be};
}

bool IsHex(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// A GUID without braces at pos: 8-4-4-4-12 hexadecimal digits.
bool GuidAt(std::string_view text, std::size_t pos)
{
    static constexpr std::string_view Shape = "........-....-....-....-............";
    if (text.size() - pos < Shape.size())
        return false;
    for (std::size_t i = 0; i < Shape.size(); ++i) {
        if (Shape[i] == '.' ? !IsHex(text[pos + i]) : text[pos + i] != '-')
            return false;
    }
    return true;
}

} // namespace

std::string MaskFor(std::size_t length)
{
    std::size_t size = 8;
    while (size < length && size < 128)
        size *= 2;
    return std::string(size, '*');
}

Redactor::Redactor(const RedactionSecrets& secrets) : maskUnknownGuids_(secrets.MaskUnknownGuids)
{
    for (const std::string& secret : secrets.Secrets) {
        if (!secret.empty())
            secrets_.push_back(Lower(secret));
    }
    for (const std::string& guid : secrets.KnownGuids) {
        const std::string lower = Lower(guid);
        knownGuids_.push_back(lower.size() == GuidLength + 2 ? lower.substr(1, GuidLength) : lower);
    }
    for (const auto& [name, pseudonym] : secrets.Pseudonyms) {
        if (!name.empty())
            pseudonyms_.emplace_back(Lower(name), pseudonym);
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
        for (const Encoded& form : Encodings(secret)) {
            const std::string lower = Lower(content);
            if (lower.find(form.Needle) == std::string::npos)
                continue;
            const std::string mask = keepLength ? form.Stars : MaskFor(secret.size());
            std::string out;
            out.reserve(content.size());
            std::size_t pos = 0;
            for (std::size_t found = lower.find(form.Needle); found != std::string::npos;
                 found = lower.find(form.Needle, pos)) {
                out.append(content, pos, found - pos).append(mask);
                pos = found + form.Needle.size();
                ++count;
            }
            out.append(content, pos);
            content = std::move(out);
        }
    }
    return count;
}

int Redactor::ReplaceUnknownGuids(std::string& content, bool keepLength) const
{
    if (!maskUnknownGuids_)
        return 0;
    int count = 0;
    std::string out;
    out.reserve(content.size());
    std::size_t pos = 0;
    for (std::size_t i = 0; i < content.size(); ++i) {
        const bool edge = i == 0 || !IsAlnum(content[i - 1]);
        if (!edge || !GuidAt(content, i) || (i + GuidLength < content.size() && IsAlnum(content[i + GuidLength])))
            continue;
        const std::string guid = Lower(std::string_view(content).substr(i, GuidLength));
        if (std::find(knownGuids_.begin(), knownGuids_.end(), guid) != knownGuids_.end())
            continue;
        out.append(content, pos, i - pos).append(keepLength ? std::string(GuidLength, '*') : MaskFor(GuidLength));
        pos = i + GuidLength;
        i = pos - 1;
        ++count;
    }
    out.append(content, pos);
    content = std::move(out);
    return count;
}

int Redactor::ReplacePseudonyms(std::string& content, bool keepLength) const
{
    int count = 0;
    for (const auto& [name, pseudonym] : pseudonyms_) {
        const std::string lower = Lower(content);
        std::string out;
        std::size_t pos = 0;
        for (std::size_t found = lower.find(name); found != std::string::npos; found = lower.find(name, found + 1)) {
            const std::size_t end = found + name.size();
            if (found < pos || (found > 0 && IsAlnum(content[found - 1])) ||
                (end < content.size() && IsAlnum(content[end])))
                continue;
            out.append(content, pos, found - pos).append(keepLength ? std::string(name.size(), '#') : pseudonym);
            pos = end;
            ++count;
        }
        if (pos > 0) {
            out.append(content, pos);
            content = std::move(out);
        }
    }
    return count;
}

std::vector<RedactionCount> Redactor::Filter(std::string& content) const
{
    std::vector<RedactionCount> counts;
    const bool text = IsText(content);
    Add(counts, TokenRule, ReplaceSecrets(content, !text));
    Add(counts, GuidRule, ReplaceUnknownGuids(content, !text));
    Add(counts, PseudonymRule, ReplacePseudonyms(content, !text));
    if (!text)
        return counts;
    std::vector<int> fired(std::size(LineRules), 0);
    std::string out;
    out.reserve(content.size());
    for (std::size_t start = 0; start < content.size();) {
        const std::size_t newline = content.find('\n', start);
        const std::size_t end = newline == std::string::npos ? content.size() : newline + 1;
        std::string line = content.substr(start, end - start);
        for (std::size_t rule = 0; rule < std::size(LineRules); ++rule)
            fired[rule] += LineRules[rule].Apply(line);
        out += line;
        start = end;
    }
    content = std::move(out);
    for (std::size_t rule = 0; rule < std::size(LineRules); ++rule)
        Add(counts, LineRules[rule].Name, fired[rule]);
    return counts;
}

std::string Redactor::Name(std::string name) const
{
    Filter(name);
    return name;
}

} // namespace k4
