#include "platform/Desktop.h"

#include "platform/ProcessWide.h"
#include "platform/SystemDesktop.h"

namespace k4::platform {

namespace {

ProcessWide<IDesktop, SystemDesktop> current;

} // namespace

IDesktop& Desktop()
{
    return current.Get();
}

void SetDesktop(IDesktop* desktop)
{
    current.Set(desktop);
}

} // namespace k4::platform
