#pragma once

#include <sys/socket.h>

#include <string>

namespace lab {

// A socket (socket(2)'s `type` and `protocol`, IPv4) of another lab namespace ("sdl-far"): a
// short-lived thread enters that namespace, makes the socket and ends, so every thread of this
// process stays in the client's while the socket lives on where it was made. -1 when the
// namespace cannot be entered or the socket cannot be made.
int socketInNamespace(const std::string& ns, int type, int protocol = 0, int family = AF_INET);

// A TCP socket of lab namespace `ns` listening on `port` of all its addresses of both families
// (IPv4 connects arrive as IPv4-mapped ones); `flags` are added to the socket type
// (SOCK_NONBLOCK). -1, with nothing left open, when it cannot listen.
int listenInNamespace(const std::string& ns, int port, int flags = 0);

} // namespace lab
