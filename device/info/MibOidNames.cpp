/*
 * Turns a dotted Object ID into row text by looking up its first arc in a table of groups and its
 * second arc in that group's list of names. nameMibRow reads both arcs as numbers, asks the two
 * lookup functions for their text and appends the part of the ID that no name replaced. An unknown
 * arc gives an empty view, which nameMibRow takes as the sign to keep the digits.
 */
#include "device/info/MibOidNames.h"

#include <span>

namespace {

constexpr std::string_view kSystemObjects[] = {"sysDescr.", "sysObjectID.", "sysUpTime.", "sysContact.",
                                               "sysName.", "sysLocation.", "sysServices.", "sysORLastChange."};
constexpr std::string_view kInterfacesObjects[] = {"ifNumber.", "ifTable."};
// The position is the second arc, counted from 1, so inserting or dropping an entry renames all
// later ones; "ipFragCreates." is 19.
constexpr std::string_view kIpObjects[] = {
    "ipForwarding.", "ipDefaultTTL.", "ipInReceives.", "ipInHdrErrors.", "ipInAddrErrors.", "ipForwDatagrams.",
    "ipInUnknownProtos.", "ipInDiscards.", "ipInDelivers.", "ipOutRequests.", "ipOutDiscards.", "ipOutNoRoutes.",
    "ipReasmTimeout.", "ipReasmReqds.", "ipReasmOKs.", "ipReasmFails.", "ipFragOKs.", "ipFragFails.",
    "ipFragCreates."};
// 5, 6 and 7 have no name.
constexpr std::string_view kIcmpObjects[] = {"icmpInMsgs.", "icmpInErrors.", "icmpInDestUnreachs.",
                                             "icmpInTimeExcds.", "", "", "", "icmpInEchos.", "icmpInEchoReps."};

struct Group {
    int arc;
    std::string_view name;
    // Object names by second arc, from 1; empty where the arc has none.
    std::span<const std::string_view> objects;
};

// Each name ends in its own dot, so nameMibRow joins the pieces without a separator. A group with
// an empty list still gets its name, and the second arc stays a number.
constexpr Group kGroups[] = {
    {1, "system.", kSystemObjects},
    {2, "interfaces.", kInterfacesObjects},
    {4, "ip.", kIpObjects},
    {5, "icmp.", kIcmpObjects},
    {6, "tcp.", {}},
    {7, "udp.", {}},
    {11, "snmp.", {}},
};

// The number at the start of `text`, read as atoi reads it (digits only here), 0 when missing.
int leadingNumber(std::string_view text)
{
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        // Above 100000000 further digits are dropped, so the int cannot overflow; the largest
        // result is 1000000009.
        value = value > 100000000 ? value : value * 10 + (c - '0');
    }
    return value;
}

const Group* findGroup(int arc)
{
    for (const Group& group : kGroups) {
        if (group.arc == arc)
            return &group;
    }
    return nullptr;
}

} // namespace

std::string_view mibGroupName(int firstArc)
{
    const Group* group = findGroup(firstArc);
    return group ? group->name : std::string_view();
}

std::string_view mibObjectName(int firstArc, int secondArc)
{
    const Group* group = findGroup(firstArc);
    // Arc 0, which leadingNumber also gives for missing digits, is refused here because the index
    // below is the arc minus 1.
    if (!group || secondArc < 1 || static_cast<std::size_t>(secondArc) > group->objects.size())
        return {};
    return group->objects[static_cast<std::size_t>(secondArc - 1)];
}

std::string nameMibRow(std::string_view resultObjectId)
{
    const std::size_t firstDot = resultObjectId.find('.');
    const std::string_view afterFirst =
        firstDot == std::string_view::npos ? std::string_view() : resultObjectId.substr(firstDot + 1);
    const std::size_t secondDot = afterFirst.find('.');

    const int a = leadingNumber(resultObjectId);
    const std::string_view group = mibGroupName(a);
    if (group.empty())
        return std::string(resultObjectId);
    if (secondDot != std::string_view::npos) {
        const std::string_view object = mibObjectName(a, leadingNumber(afterFirst));
        if (!object.empty())
            return std::string(group) + std::string(object) + std::string(afterFirst.substr(secondDot + 1));
    }
    return std::string(group) + std::string(afterFirst);
}
