#include "device/icmp/SendEcho.h"

namespace {
thread_local std::uint32_t lastError = 0;
}

std::uint32_t GetLastError()
{
    return lastError;
}

void SetLastError(std::uint32_t error)
{
    lastError = error;
}

int WsControl(std::uint32_t, std::uint32_t, void*, std::uint32_t*, void*, std::uint32_t*)
{
    return static_cast<int>(IP_GENERAL_FAILURE);
}

std::uint32_t SendEcho(std::uintptr_t, std::uint32_t, const void*, std::uint16_t, const IpOptionInformation*,
                       void*, std::uint32_t, std::uint32_t)
{
    SetLastError(IP_GENERAL_FAILURE);
    return 0;
}
