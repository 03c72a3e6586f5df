#pragma once
// A real k4service on loopback, started from the folder the tests are built
// into, and a client installation laid out in a scratch folder: queue, keys,
// token file and a key pair whose private half the service holds.
#include "TempDir.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace k4::test {

class ServiceProcess {
public:
    // The service gets store, keys and token; extra arguments are faults or TLS.
    ServiceProcess(const std::string& storeDir, const std::string& keysDir, const std::string& tokenFile,
                   const std::vector<std::string>& faults = {});
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    const std::string& Url() const { return url_; }
    pid_t Pid() const { return pid_; }
    // Sends SIGTERM and answers the exit status (-1 when it did not exit).
    int Stop();

private:
    pid_t pid_ = -1;
    std::string url_;
};

// ProgramFiles points into a scratch folder holding the K4 client folder with
// its Queue and Keys folders, a token file only its owner may read, and the
// key pair "target" (public key in Keys, private key in ServiceKeys()).
class ClientInstallation {
public:
    ClientInstallation();
    ~ClientInstallation();
    ClientInstallation(const ClientInstallation&) = delete;
    ClientInstallation& operator=(const ClientInstallation&) = delete;

    std::string QueueFolder() const;
    std::string ClientFolder() const;
    std::string ServiceKeys() const { return (dir_.Path() / "service-keys").string(); }
    std::string ServiceStore() const { return (dir_.Path() / "service-store").string(); }
    std::string TokenFile() const { return (dir_.Path() / "service.token").string(); }
    const std::string& Token() const { return token_; }
    std::string Received(const std::string& practice, const std::string& name) const;
    // A source file with bytes of a pattern, in the scratch folder.
    std::string Source(const std::string& name, std::size_t size);
    TempDir& Dir() { return dir_; }

private:
    TempDir dir_;
    ScopedEnv programFiles_;
    std::string token_;
};

std::string PatternBytes(std::size_t size);

struct ProgramRun {
    int status = -1; // the exit status, -1 when it did not exit
    std::string out, err;
};
// Runs a program built beside the tests (or one named by its full path) with
// the arguments (no shell), its standard input empty and not a terminal, and
// waits for it.
ProgramRun RunProgram(const std::string& name, const std::vector<std::string>& args, const TempDir& scratch);
// Starts it the same way without waiting: its process id, -1 when it did not start.
pid_t StartProgram(const std::string& name, const std::vector<std::string>& args, const TempDir& scratch);

// A loopback port that takes connections and never answers.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    const std::string& Url() const { return url_; }
    int Socket() const { return socket_; }

private:
    int socket_;
    std::string url_;
};

} // namespace k4::test
