#pragma once

#include <optional>
#include <string>

// What the lab (tests/lab/lab.sh) is made of, for tests that probe it.
namespace lab {

inline constexpr char kClientNamespace[] = "sdl-client";

// Client link 192.0.2.0/24, on one bridge.
inline constexpr char kClientAddress[] = "192.0.2.10";
inline constexpr char kHost1Address[] = "192.0.2.20";
inline constexpr char kHost2Address[] = "192.0.2.21";
inline constexpr char kGatewayAddress[] = "192.0.2.1";
// Transit link 198.51.100.0/24 between the two routers.
inline constexpr char kGatewayTransitAddress[] = "198.51.100.1";
inline constexpr char kRouter2Address[] = "198.51.100.2";
// Far link 203.0.113.0/24 behind the second router.
inline constexpr char kRouter2FarAddress[] = "203.0.113.1";
inline constexpr char kFarAddress[] = "203.0.113.10";

// The same links over IPv6, one /64 each of 2001:db8::/32: client link 2001:db8:1::/64,
// transit link 2001:db8:2::/64, far link 2001:db8:3::/64.
inline constexpr char kClientAddress6[] = "2001:db8:1::10";
inline constexpr char kHost1Address6[] = "2001:db8:1::20";
inline constexpr char kHost2Address6[] = "2001:db8:1::21";
inline constexpr char kGatewayAddress6[] = "2001:db8:1::1";
inline constexpr char kGatewayTransitAddress6[] = "2001:db8:2::1";
inline constexpr char kRouter2Address6[] = "2001:db8:2::2";
inline constexpr char kRouter2FarAddress6[] = "2001:db8:3::1";
inline constexpr char kFarAddress6[] = "2001:db8:3::10";

inline constexpr char kClientInterface[] = "eth0";
inline constexpr char kClientMac[] = "02:00:00:00:00:0a";
inline constexpr char kClientNetmask[] = "255.255.255.0";

// Names from the client's hosts file.
inline constexpr char kClientName[] = "lab-client";
inline constexpr char kHost1Name[] = "lab-host1";
inline constexpr char kHost2Name[] = "lab-host2";
inline constexpr char kGatewayName[] = "lab-gw";
inline constexpr char kGatewayTransitName[] = "lab-gw-transit";
inline constexpr char kRouter2Name[] = "lab-r2";
inline constexpr char kRouter2FarName[] = "lab-r2-far";
inline constexpr char kFarName[] = "lab-far";
// Every name above also has its host's IPv6 address (dual-stack); these names have only that one.
inline constexpr char kClientName6[] = "lab-client-v6";
inline constexpr char kHost1Name6[] = "lab-host1-v6";
inline constexpr char kHost2Name6[] = "lab-host2-v6";
inline constexpr char kGatewayName6[] = "lab-gw-v6";
inline constexpr char kGatewayTransitName6[] = "lab-gw-transit-v6";
inline constexpr char kRouter2Name6[] = "lab-r2-v6";
inline constexpr char kRouter2FarName6[] = "lab-r2-far-v6";
inline constexpr char kFarName6[] = "lab-far-v6";

// True when this process's network namespace is the lab's client namespace; otherwise false with
// the reason in *why (when why is given).
bool insideLabClient(std::string* why);

// Why the lab could not be built for this run (SONDEL_LAB_UNAVAILABLE), or empty.
std::string labUnavailableReason();

// The first thing a lab benchmark's main() asks: nothing when it may probe; otherwise, after
// saying why on standard error, the status to exit with: 0 when the run has no lab (no figures),
// 1 outside the lab's client namespace, where its probes would reach the machine's real network.
std::optional<int> benchmarkMayNotProbe(const std::string& benchmark, const std::string& script);

} // namespace lab
