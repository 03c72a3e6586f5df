#pragma once
// The K4 security component: seals a file to a target's public key, so that
// only the holder of the private key can open the queued copy, and opens it
// again on the service's side. Format and key files: docs/upload-security.md.
#include "framework/QTXExceptions.h"

#include <memory>
#include <string>
#include <vector>

namespace k4 {

K4_DECLARE_EXCEPTION(EK4SecurityError, EQTXException)

class IK4Security {
public:
    virtual ~IK4Security() = default;
    // Writes the sealed copy of sourceFile to destinationFile, which appears
    // complete or not at all. EK4SecurityError for a wrong or unreadable key
    // file or an unreadable source, EInOutError for a failed write; each names
    // the file.
    virtual void PrepareUploadFile(const std::string& sourceFile, const std::string& destinationFile,
                                   const std::string& keyFile) = 0;
};

class CoK4Security {
public:
    static std::unique_ptr<IK4Security> Create();
};

struct KeyPairFiles {
    std::string Public, Private; // with the system's own separators
};
// Writes dir/name.pub and the private dir/name.key (mode 0600); refuses to
// replace either.
KeyPairFiles GenerateKeyPair(const std::string& name, const std::string& dir);

// Writes the content of a sealed file to destinationFile (atomically) with the
// first private key file that opens it; EK4SecurityError when none does or
// the file is damaged.
void OpenUploadFile(const std::string& sealedFile, const std::string& destinationFile,
                    const std::vector<std::string>& privateKeyFiles);

} // namespace k4
