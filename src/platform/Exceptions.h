#pragma once
// The exception root every error of the system derives from, and the platform's
// own error classes (the ones a Windows build of the runtime would raise).
#include <exception>
#include <string>

namespace k4 {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }
    // The class name shown in the error report and in log entries.
    virtual std::string ClassName() const { return "Exception"; }

private:
    std::string message_;
};

// Declares an exception class whose ClassName() is its own name.
#define K4_DECLARE_EXCEPTION(Name, Base)                                                                               \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
        std::string ClassName() const override { return #Name; }                                                       \
    };

K4_DECLARE_EXCEPTION(EConvertError, Exception) // a value or format pattern that does not convert

// A file operation the OS refused. ErrorCode is the system's error number
// (errno; a Windows error as the platform maps it) where the refusal gave
// one, else 0.
class EInOutError : public Exception {
public:
    explicit EInOutError(std::string message, int errorCode = 0) : Exception(std::move(message)), errorCode_(errorCode)
    {
    }
    std::string ClassName() const override { return "EInOutError"; }
    int ErrorCode() const noexcept { return errorCode_; }
    // The user may not make this change there (no right to, or a read-only
    // medium), as opposed to a change that failed.
    bool AccessDenied() const noexcept;

private:
    int errorCode_;
};

K4_DECLARE_EXCEPTION(EFOpenError, Exception)       // a file that cannot be opened or does not exist
K4_DECLARE_EXCEPTION(EIniFileException, Exception) // "Unable to write to %s"
K4_DECLARE_EXCEPTION(EAssertionFailed, Exception)  // "%s (%s, line %d)"
K4_DECLARE_EXCEPTION(EOleSysError, Exception)      // a component that is not installed
K4_DECLARE_EXCEPTION(EDatabaseError, Exception)    // a data set misused: "Field '%s' not found"

// The class name of any exception: ClassName() for ours, "Exception" otherwise.
std::string ExceptionClassName(const std::exception& e);

// Raises EAssertionFailed with "%s (%s, line %d)"; file is reduced to its name.
[[noreturn]] void AssertionFailed(const char* text, const char* file, int line);

} // namespace k4

// Assertions stay on in every build.
#define K4_ASSERT(cond)                                                                                                \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            ::k4::AssertionFailed("Assertion failure", __FILE__, __LINE__);                                            \
    } while (0)
#define K4_ASSERT_MSG(cond, text)                                                                                      \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            ::k4::AssertionFailed((text), __FILE__, __LINE__);                                                         \
    } while (0)
