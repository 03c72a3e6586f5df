// One side of the rules-lock race: deletes its rules from the store that the
// inherited WinDir names, pausing at random so that the two sides meet at
// every moment of each other's Delete. Started by RulesLockRaceTest.
#include "events/ReportEventConfiguration.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <random>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SIDE COUNT\n", argv[0]);
        return 2;
    }
    const std::string side = argv[1];
    const int count = std::stoi(argv[2]);
    std::minstd_rand random(std::random_device{}());
    std::uniform_int_distribution<int> pause(0, 400);
    try {
        for (int n = 0; n < count; ++n) {
            k4::TReportEventConfiguration configuration;
            configuration.DeleteRule("P1", "{" + side + std::to_string(n) + "}");
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
