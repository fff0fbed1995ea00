#pragma once

// A local datagram socket pair with a classic socket filter on its receiving end: what is sent
// into it reaches the filter as the bytes stand, as a raw socket's packet reaches its own, so a
// filter program can be tried on crafted packets without a network or a privilege.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

class FilteredSocketPair {
public:
    // `attach` puts the filter on the descriptor it is given; false when it (or the pair) failed.
    explicit FilteredSocketPair(const std::function<bool(int fd)>& attach)
    {
        if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends_) != 0)
            ends_[0] = ends_[1] = -1;
        else
            attached_ = attach(ends_[1]);
    }
    ~FilteredSocketPair()
    {
        for (const int end : ends_) {
            if (end >= 0)
                ::close(end);
        }
    }
    FilteredSocketPair(const FilteredSocketPair&) = delete;
    FilteredSocketPair& operator=(const FilteredSocketPair&) = delete;

    bool attached() const { return attached_; }

    // What of `packet` the filter lets through: nothing when it keeps the packet out. A packet
    // that cannot even be sent throws, so that it is never taken for one kept out.
    std::optional<std::vector<std::uint8_t>> pass(const std::vector<std::uint8_t>& packet)
    {
        if (::send(ends_[0], packet.data(), packet.size(), 0) != static_cast<ssize_t>(packet.size()))
            throw std::runtime_error("the packet could not be sent into the pair");
        std::vector<std::uint8_t> received(70000);
        const ssize_t got = ::recv(ends_[1], received.data(), received.size(), MSG_DONTWAIT);
        if (got < 0)
            return std::nullopt;
        received.resize(static_cast<std::size_t>(got));
        return received;
    }

private:
    int ends_[2] = {-1, -1};
    bool attached_ = false;
};
