// k4keygen NAME DIR: a key pair for an upload target, DIR/NAME.pub for the
// K4 client's Keys folder and the private DIR/NAME.key for the service.
#include "upload/service/K4Security.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: k4keygen NAME DIR\n";
        return 2;
    }
    try {
        k4::GenerateKeyPair(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "k4keygen: " << e.what() << "\n";
        return 1;
    }
    std::cout << argv[2] << "/" << argv[1] << ".pub\n" << argv[2] << "/" << argv[1] << ".key\n";
    return 0;
}
