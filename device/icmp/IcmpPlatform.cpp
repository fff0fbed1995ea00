#include "device/icmp/IcmpPlatform.h"

#include <atomic>

namespace {

// Placeholder until the kernel transport lands: nothing can be opened, nothing answers.
class KernelIcmpPlatform final : public IcmpPlatform {
public:
    bool openEcho() override { return false; }
    EchoAnswer echo(const EchoAttempt&) override
    {
        EchoAnswer answer;
        answer.kind = EchoAnswer::Kind::Failed;
        return answer;
    }
    std::vector<std::uint8_t> hardwareAddress(std::uint32_t) override { return {}; }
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
