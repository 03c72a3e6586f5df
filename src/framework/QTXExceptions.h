#pragma once
#include "platform/Exceptions.h"

namespace k4 {

K4_DECLARE_EXCEPTION(EQTXException, Exception)

class EQTXUnexpectedState : public EQTXException {
public:
    EQTXUnexpectedState() : EQTXException("Unexpected enumeration value") {}
    using EQTXException::EQTXException;
    std::string ClassName() const override { return "EQTXUnexpectedState"; }
};

enum class LogLevel : int; // QTXLogging

// Logs "%s (%s)" with the exception's class name and message at the level.
// Asserts that sender and exception are given; raises nothing else of its own.
void HandleException(const void* sender, const std::exception* e, LogLevel level);

} // namespace k4
