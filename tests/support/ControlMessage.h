#pragma once

// One control message as recvmsg lays it out (header, data, padding to the next header), for
// feeding crafted control data to the code that reads what came along with a packet.
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

inline std::vector<std::uint8_t> controlMessage(int level, int type, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> message(CMSG_SPACE(data.size()), 0);
    cmsghdr header{};
    header.cmsg_len = CMSG_LEN(data.size());
    header.cmsg_level = level;
    header.cmsg_type = type;
    std::memcpy(message.data(), &header, sizeof header);
    std::copy(data.begin(), data.end(), message.begin() + CMSG_LEN(0));
    return message;
}
