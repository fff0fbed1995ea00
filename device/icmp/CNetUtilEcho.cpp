// The echo half of CNetUtil.
#include "device/icmp/CNetUtil.h"

#include "device/icmp/IcmpPlatform.h"

bool CNetUtil::PrepareTarget(const std::string&)
{
    return false;
}

CNetUtil::EchoHandle CNetUtil::OpenEchoHandle()
{
    return icmpPlatform().openEcho() ? 1 : kInvalidEchoHandle;
}

void CNetUtil::CloseEchoHandle()
{
    echoHandle_ = kInvalidEchoHandle;
}

std::string CNetUtil::EchoOnce(int)
{
    return "down";
}

std::string CNetUtil::TargetHardwareAddress()
{
    return {};
}
