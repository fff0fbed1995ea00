#pragma once

// What every fuzz target shares: the input as text or bytes, the input split into fields, and
// the one way a target reports that a promise of the code did not hold.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

inline std::string_view asText(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

inline std::span<const std::uint8_t> asBytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A broken promise is a finding like a crash: abort, so that libFuzzer keeps the input.
inline void require(bool holds, const char* promise)
{
    if (holds)
        return;
    std::fprintf(stderr, "sondel fuzz: broken promise: %s\n", promise);
    std::abort();
}

inline bool isOneLine(std::string_view text)
{
    return text.find_first_of("\r\n") == std::string_view::npos;
}

// A stream that arrives in blocks. The block lengths come from the end of the input (one byte
// of count, then a byte per cut), the stream is everything before them, so a seed is a stream
// with a few bytes of cuts after it.
struct CutStream {
    std::string whole;
    std::vector<std::string_view> blocks; // views into `whole`, together exactly `whole`
};

inline CutStream consumeCutStream(FuzzedDataProvider& input)
{
    constexpr std::size_t kMostCuts = 16;
    std::vector<std::size_t> lengths(input.ConsumeIntegralInRange<std::size_t>(0, kMostCuts));
    for (std::size_t& length : lengths)
        length = input.ConsumeIntegral<std::uint8_t>();
    CutStream stream;
    stream.whole = input.ConsumeRemainingBytesAsString();
    std::string_view rest = stream.whole;
    for (const std::size_t length : lengths) {
        stream.blocks.push_back(rest.substr(0, length));
        rest.remove_prefix(stream.blocks.back().size());
    }
    stream.blocks.push_back(rest);
    return stream;
}

} // namespace fuzz
