#pragma once

#include <string_view>
#include <vector>

namespace texts {

// The lines of `text`, split at CR LF, LF or a lone CR; a final line without an ending counts as
// a line, an ending at the very end starts none. The views point into `text`.
std::vector<std::string_view> splitLines(std::string_view text);

} // namespace texts
