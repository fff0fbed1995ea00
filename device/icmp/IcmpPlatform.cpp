#include "device/icmp/IcmpPlatform.h"

#include "platform/KernelIcmp.h"

#include <atomic>

namespace {

class KernelIcmpPlatform final : public IcmpPlatform {
public:
    bool openEcho() override { return kernel_.openEcho(); }
    void closeEcho() override { kernel_.closeEcho(); }
    void keepEchoOpenOnThisThread() override { kernel_.keepSocketOnThisThread(); }
    EchoAnswer echo(const EchoAttempt& attempt) override { return kernel_.echo(attempt); }
    std::vector<std::uint8_t> hardwareAddress(std::uint32_t target) override { return kernel_.hardwareAddress(target); }

private:
    platform::KernelIcmp kernel_;
};

std::atomic<IcmpPlatform*> installed{nullptr};

} // namespace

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
