#pragma once
// A K4 service that answers from a script the test owns, so that the calls can
// be read after the worker (which owns the service) has gone. The test outlives
// the worker.
#include "upload/service/ImportedService.h"

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace k4::test {

struct ServiceCall {
    std::string operation; // "SendFileBlock" or "PostFile"
    std::string token, fileId;
    int32_t startByte = 0, blockSize = 0;
    std::string buffer;
    std::string practiceCode, fileName;
    TDateTime timeStamp = 0;
};

struct ServiceScript {
    // Answers in order; a missing answer is a success. An answer either throws
    // or gives the result value (any integer, also one outside the enumeration).
    struct Answer {
        int result = 1;
        std::exception_ptr error;
        std::function<void()> during; // runs inside the call
    };
    std::deque<Answer> blocks, posts;
    std::vector<ServiceCall> calls;
    std::mutex mutex;

    std::vector<ServiceCall> Calls(const std::string& operation);
    // Services answering from this script.
    ServiceFactory Factory();
};

template <class E>
ServiceScript::Answer Raise(const std::string& message)
{
    return {0, std::make_exception_ptr(E(message)), nullptr};
}

inline ServiceScript::Answer Result(int result)
{
    return {result, nullptr, nullptr};
}

} // namespace k4::test
