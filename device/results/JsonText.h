#pragma once

#include "device/results/RowFields.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// JSON text of the output rows: one object a line (JSON Lines), keys in the order given.

// `text` as a JSON string, quotes included: UTF-8 (utf8Text), with the quote, the backslash and
// every control character (below 0x20, and 0x7F) escaped.
std::string jsonString(const std::string& text);
// One object of the fields, without a line end.
std::string jsonObject(const RowFields& fields);
// The same object written straight into a writer's own buffer, which keeps one for many lines:
// jsonObjectBound bytes are room for any object of these fields (whatever their texts hold);
// writeJsonObject writes it at `at` and returns its end.
std::size_t jsonObjectBound(const RowFields& fields);
char* writeJsonObject(char* at, const RowFields& fields);

// A JSON object of flat values (strings, integers, true, false, null, arrays of strings), as this
// program writes them, read back for merge and resume. Nothing when the text is not such an
// object: any other JSON, trailing bytes, or text that is no JSON at all.
std::optional<RowFields> parseJsonObject(std::string_view text);

// The value of the field `name`, or nullptr.
const FieldValue* fieldOf(const RowFields& fields, std::string_view name);
