#pragma once
// The service access token: a deployment setting, kept in a file only its owner
// may read. It is never logged, shown or written anywhere by this system.
#include <optional>
#include <string>
#include <string_view>

namespace k4 {

// Where the deployment keeps the token: TokenFile in [Service] of K4Client.INI, default service.token in
// K4ClientFolder.
std::string ServiceTokenPath();
// The braced GUID the file holds (surrounding blanks ignored); refuses a file group or others can read, or one without
// a braced GUID, naming the file and never the value.
std::string ReadServiceToken();
// The braced GUID a token file's content holds, as ReadServiceToken accepts
// it: a UTF-8 byte order mark (as Notepad saves it), blanks and line ends
// around it allowed; nothing otherwise.
std::optional<std::string> ParseServiceToken(std::string_view content);

} // namespace k4
