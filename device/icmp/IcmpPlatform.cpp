#include "device/icmp/IcmpPlatform.h"

#include "platform/net/InterfaceZone.h"
#include "platform/net/KernelIcmp.h"

#include <atomic>

namespace {

class KernelIcmpPlatform final : public IcmpPlatform {
public:
    bool openEcho(platform::IcmpFamily family) override { return kernel_.openEcho(family); }
    void closeEcho() override { kernel_.closeEcho(); }
    void keepEchoOpenOnThisThread() override { kernel_.keepSocketOnThisThread(); }
    EchoAnswer echo(const EchoAttempt& attempt) override { return kernel_.echo(attempt); }
    std::vector<std::uint8_t> hardwareAddress(const platform::IcmpAddress& target, std::uint32_t scopeId,
                                              std::chrono::milliseconds wait) override
    {
        return kernel_.hardwareAddress(target, scopeId, wait);
    }

private:
    platform::KernelIcmp kernel_;
};

std::atomic<IcmpPlatform*> installed{nullptr};

} // namespace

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
