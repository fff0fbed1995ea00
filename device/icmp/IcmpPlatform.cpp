#include "device/icmp/IcmpPlatform.h"

#include "platform/net/InterfaceZone.h"
#include "platform/net/KernelIcmp.h"
#include "platform/base/WinsockErrors.h"

#include <atomic>

namespace {

class KernelIcmpPlatform final : public IcmpPlatform {
public:
    bool openEcho() override { return kernel_.openEcho(); }
    void closeEcho() override { kernel_.closeEcho(); }
    void keepEchoOpenOnThisThread() override { kernel_.keepSocketOnThisThread(); }
    EchoAnswer echo(const EchoAttempt& attempt) override { return kernel_.echo(attempt); }
    std::vector<std::uint8_t> hardwareAddress(std::uint32_t target) override { return kernel_.hardwareAddress(target); }
    EchoAnswer echo6(const Echo6Attempt& attempt) override { return kernel_.echo6(attempt); }
    bool openEcho6() override { return kernel_.openEcho6(); }
    std::vector<std::uint8_t> hardwareAddress6(const platform::Ipv6Address& target, std::uint32_t scopeId) override
    {
        return kernel_.hardwareAddress6(target, scopeId);
    }

private:
    platform::KernelIcmp kernel_;
};

std::atomic<IcmpPlatform*> installed{nullptr};

} // namespace

EchoAnswer IcmpPlatform::echo6(const Echo6Attempt&)
{
    EchoAnswer answer;
    answer.kind = EchoAnswer::Kind::Failed;
    answer.error = platform::wsa::kAddressFamily;
    return answer;
}

std::vector<std::uint8_t> IcmpPlatform::hardwareAddress6(const platform::Ipv6Address&, std::uint32_t)
{
    return {};
}

std::optional<std::uint32_t> IcmpPlatform::interfaceOfZone(const std::string& zone)
{
    return platform::scopeIdOfZone(zone);
}

IcmpPlatform& icmpPlatform()
{
    static KernelIcmpPlatform kernel;
    IcmpPlatform* platform = installed.load();
    return platform ? *platform : kernel;
}

void setIcmpPlatform(IcmpPlatform* platform)
{
    installed.store(platform);
}
