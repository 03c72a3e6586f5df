#pragma once
// The service access token: a deployment setting kept in a file that only its
// owner may read. Its value is never logged, shown or written elsewhere.
#include <string>

namespace k4 {

// Where the deployment keeps the token: TokenFile in [Service] of K4Client.INI, default service.token in
// K4ClientFolder.
std::string ServiceTokenPath();
// The braced GUID the file holds (surrounding blanks ignored); refuses a file group or others can read, or one without
// a braced GUID, naming the file and never the value.
std::string ReadServiceToken();

} // namespace k4
