#pragma once

#include "setup/uScramble.h"
#include "tests/support/TempFolder.h"

#include <string>
#include <string_view>

// Scrambles `plain` into the file with one Write, as the scramble tool does.
inline void writeScrambled(const std::string& fileName, std::string_view plain,
                           const std::string& key = BuiltInScrambleKey())
{
    TEncodedStream stream(fileName, StreamMode::Create, key);
    stream.Write(plain.data(), plain.size());
}
