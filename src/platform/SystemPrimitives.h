#pragma once
// What the portable files need from each operating system.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace k4::platform {

// Fills the buffer from the system's random source; EInOutError when it gives none.
void RandomBytes(uint8_t* buffer, std::size_t size);

// Sets a file's modification time (seconds since 1970 and milliseconds);
// the system's reason when it cannot be set, else "".
std::string SetModifiedTime(std::string_view path, std::time_t seconds, int milliseconds);

// The local time of a moment, by the time zone rules of the system.
std::tm LocalTime(std::time_t seconds);

} // namespace k4::platform
