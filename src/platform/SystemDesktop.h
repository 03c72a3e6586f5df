#pragma once
#include "platform/Desktop.h"

namespace k4::platform {

// The opener of the operating system (see Desktop()); each system has its own.
class SystemDesktop : public IDesktop {
public:
    void Open(std::string_view target) override;
};

} // namespace k4::platform
