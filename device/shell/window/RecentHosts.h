#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The hosts a tool was last used with, the newest first, as its host field offers them.
namespace RecentHosts {

inline constexpr std::size_t kMost = 10;

// `hosts` with `host` moved or put first, at most kMost of them; a host differing only in the case
// of its letters is the same host (names are not case-sensitive). Blanks around it are no part of
// it; an empty host changes nothing.
std::vector<std::string> withFirst(std::vector<std::string> hosts, std::string_view host);
// `hosts` without `host`.
std::vector<std::string> without(std::vector<std::string> hosts, std::string_view host);

// The list as one setting text, one host a line, and back.
std::string join(const std::vector<std::string>& hosts);
std::vector<std::string> split(std::string_view text);

} // namespace RecentHosts
