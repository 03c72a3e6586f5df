// Lays out a complete sample installation in a folder, so that a newcomer sees
// the dashboard with real results of every kind:
//   k4demo FOLDER [SERVICE-URL]
// With a service URL (a running k4service) the demo rules send their files
// there.
// The folder gets "Program Files", "Windows" (with the store) and "Temp"; the
// checks file and the programs go to "Program Files/DuvoroDuzo/Support".
#include "DemoInstallation.h"

#include "platform/CommandLine.h"
#include "platform/StandardOutput.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    k4::platform::UseUtf8Console();
    const std::vector<std::string> args = k4::platform::ProgramArguments(argc, argv);
    if (args.size() != 1 && args.size() != 2) {
        std::fprintf(stderr, "usage: k4demo FOLDER [SERVICE-URL]\n");
        return 2;
    }
    try {
        k4::demo::CreateDemoInstallation(args[0], args.size() == 2 ? args[1] : k4::demo::DefaultServiceUrl);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "k4demo: %s\n", e.what());
        return 1;
    }
    return 0;
}
