// Uses the input as a format pattern against a fixed list of texts and
// integers; a pattern that does not fit may only raise the conversion error.
#include "platform/Exceptions.h"
#include "platform/Format.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const std::vector<k4::FormatArg> args{"C:\\Program Files", 42,        -7,        "äöü €", 0, "", 2147483647,
                                                 -2147483647 - 1,     1LL << 40, "%s %d %%"};
    const std::string_view pattern(reinterpret_cast<const char*>(data), size);
    try {
        (void)k4::Format(pattern, args);
    } catch (const k4::EConvertError&) {
    }
    return 0;
}
