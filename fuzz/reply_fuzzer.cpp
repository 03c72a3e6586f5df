// The service reply parser: any bytes either decode or raise EROInvalidStream,
// and what decodes encodes back to the same bytes.
#include "upload/service/BinMessage.h"
#include "upload/service/ROExceptions.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const k4::BinMessage message = k4::BinMessage::Decode(bytes);
        if (message.Encode() != bytes)
            std::abort();
        for (const char* name : {"result", "errMsg", "ExceptionClass", "Message"}) {
            try {
                message.ReadEnum(name);
                message.ReadString(name);
            } catch (const k4::EROInvalidStream&) {
            }
        }
    } catch (const k4::EROInvalidStream&) {
    }
    return 0;
}
