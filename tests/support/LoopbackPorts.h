#pragma once

#include "platform/net/TcpConnection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

// Loopback stand-ins for the ports a scan meets: one that answers, one that never does, and a
// process that can make no socket.

// Listens on one address of 127.0.0.0/8, or on "::1", and a port (0: the system's choice), so
// that several loopback addresses can differ in what they serve. Connects are taken by the kernel's queue.
class LoopbackListener {
public:
    explicit LoopbackListener(const std::string& dotted, std::uint16_t port = 0);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    bool listening() const { return port_ != 0; }
    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// A loopback port whose connects are neither taken nor refused: it listens with no room in its
// queue, and the queue is filled first, so the stack drops every further connect request.
class UnansweringPort {
public:
    UnansweringPort();
    ~UnansweringPort();
    UnansweringPort(const UnansweringPort&) = delete;
    UnansweringPort& operator=(const UnansweringPort&) = delete;

    bool ready() const { return full_; }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    bool full_ = false;
    std::vector<std::unique_ptr<platform::TcpConnection>> queued_;
};

// While it lives, the process may open no more than `spare` further descriptors.
class NoFreeDescriptors {
public:
    explicit NoFreeDescriptors(int spare = 0);
    ~NoFreeDescriptors();
    NoFreeDescriptors(const NoFreeDescriptors&) = delete;
    NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

    bool active() const { return active_; }

private:
    rlimit saved_{};
    bool active_ = false;
};
