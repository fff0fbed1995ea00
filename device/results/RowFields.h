#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// One row of a tool's output as named fields: what JSON Lines and CSV write. Texts are the
// tools' byte strings; the writers show them as UTF-8 (see utf8Text).
using FieldValue = std::variant<std::nullptr_t, std::string, std::int64_t, bool, std::vector<std::string>>;

struct Field {
    std::string name;
    FieldValue value;

    bool operator==(const Field&) const = default;
};

using RowFields = std::vector<Field>;

// The bytes as UTF-8: well-formed UTF-8 stays as it is; anything else is read one character a byte
// (Latin-1), as the windows widen the bytes of result lists.
std::string utf8Text(const std::string& bytes);
