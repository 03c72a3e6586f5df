// k4keygen NAME DIR: a key pair for an upload target, DIR/NAME.pub for the
// K4 client's Keys folder and the private DIR/NAME.key for the service.
#include "platform/CommandLine.h"
#include "platform/StandardOutput.h"
#include "upload/service/K4Security.h"

#include <iostream>

int main(int argc, char** argv)
{
    k4::platform::UseUtf8Console();
    const std::vector<std::string> args = k4::platform::ProgramArguments(argc, argv);
    if (args.size() != 2) {
        std::cerr << "usage: k4keygen NAME DIR\n";
        return 2;
    }
    try {
        const k4::KeyPairFiles files = k4::GenerateKeyPair(args[0], args[1]);
        std::cout << files.Public << "\n" << files.Private << "\n";
    } catch (const std::exception& e) {
        std::cerr << "k4keygen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
