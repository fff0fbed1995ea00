#pragma once

#include <string>
#include <string_view>
#include <vector>

// The records of comma-separated text: a field in double quotes may hold commas, line breaks and
// doubled quotes (one quote each); records end at LF, CR LF or a lone CR. Text after a closing
// quote up to the next comma still belongs to the field, and a quote that never closes runs to
// the end of the text, so any bytes give records.
std::vector<std::vector<std::string>> csvRecords(std::string_view text);
