/*
 * Turns a row's fields into one JSON object and reads such an object back. Writing takes two
 * steps: a size bound is worked out from the fields, then the text goes out through a raw pointer
 * that each helper takes and returns moved on, with no check for room on the way. The bound
 * functions and the write functions must therefore change together. Text that is not well-formed
 * UTF-8 is widened before it is written, and the reader applies the same UTF-8 test to the strings
 * it takes. The reader is a cursor over a view and gives up at the first mismatch.
 */
#include "device/results/JsonText.h"

#include <array>
#include <charconv>
#include <cstring>

namespace {

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at `at`, 0 when there is none (overlong forms,
// surrogates and code points past U+10FFFF are not well formed).
std::size_t utf8SequenceAt(const std::string& s, std::size_t at)
{
    const auto c = static_cast<unsigned char>(s[at]);
    // Past the end the byte reads as 0, which is no continuation byte, so a sequence cut short by
    // the end of the text fails the same tests as a broken one.
    const auto byte = [&](std::size_t i) { return at + i < s.size() ? static_cast<unsigned char>(s[at + i]) : 0; };
    if (c < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of code points below
    // 0x80. A stray continuation byte matches no branch and ends at the last return.
    if (c >= 0xC2 && c <= 0xDF)
        return isContinuation(byte(1)) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const unsigned char b1 = byte(1);
        if (!isContinuation(b1) || !isContinuation(byte(2)))
            return 0;
        // The second byte decides: after 0xE0 a value below 0xA0 would encode less than 0x800, and
        // after 0xED a value from 0xA0 up lands in the surrogates, ED A0 80 being U+D800.
        if ((c == 0xE0 && b1 < 0xA0) || (c == 0xED && b1 >= 0xA0))
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const unsigned char b1 = byte(1);
        if (!isContinuation(b1) || !isContinuation(byte(2)) || !isContinuation(byte(3)))
            return 0;
        // Likewise, after 0xF0 a second byte below 0x90 would encode less than 0x10000, and after
        // 0xF4 one from 0x90 up would start at 0x110000.
        if ((c == 0xF0 && b1 < 0x90) || (c == 0xF4 && b1 >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}

bool isWellFormedUtf8(const std::string& s)
{
    // The step is at least 1 whenever the loop goes on, so it ends. An empty text counts as well
    // formed.
    for (std::size_t at = 0; at < s.size();) {
        const std::size_t n = utf8SequenceAt(s, at);
        if (n == 0)
            return false;
        at += n;
    }
    return true;
}

// Checks nothing itself: `code` must be no surrogate and at most 0x10FFFF. utf8Text passes byte
// values, and the reader pairs or refuses surrogates first. For U+00E9 the second branch gives
// 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

} // namespace

// The choice falls on the whole text: one malformed byte makes every byte past ASCII a code point
// of its own, even those that formed a good sequence. A lone E9 becomes C3 A9, while C3 A9 comes
// back unchanged. The result is well formed whatever the input, so a second call changes nothing.
std::string utf8Text(const std::string& bytes)
{
    if (isWellFormedUtf8(bytes))
        return bytes;
    std::string out;
    // Byte values stay below 0x100, so none of them takes more than two bytes.
    out.reserve(bytes.size() * 2);
    for (const char c : bytes)
        appendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

namespace {

// The bytes a JSON string holds as they are: printable ASCII but the quote and the backslash.
// A table, as the check runs for every byte of every line.
constexpr auto kPlainBytes = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x7F; ++c)
        plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return plain;
}();

// The parameter is unsigned so that a byte past ASCII cannot become a negative index; callers cast
// their char first.
bool needsNoEscape(unsigned char c)
{
    return kPlainBytes[c];
}

// Copies without a terminating zero and returns the new end. The caller must have made the room.
char* put(char* at, std::string_view text)
{
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// The slow road: text with something to escape or bytes past ASCII, made UTF-8 first.
char* writeEscapedJsonString(char* at, const std::string& text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const std::string utf8 = utf8Text(text);
    *at++ = '"';
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': at = put(at, "\\\""); break;
        case '\\': at = put(at, "\\\\"); break;
        case '\n': at = put(at, "\\n"); break;
        case '\r': at = put(at, "\\r"); break;
        case '\t': at = put(at, "\\t"); break;
        default:
            if (u < 0x20 || u == 0x7F) {
                at = put(at, "\\u00");
                *at++ = kHex[u >> 4];
                *at++ = kHex[u & 15];
            } else {
                *at++ = c;
            }
        }
    }
    *at++ = '"';
    return at;
}

// Room for any text of `size` bytes: a byte past ASCII widens to two UTF-8 bytes, a control
// byte to the six of \u00XX.
constexpr std::size_t stringBound(std::size_t size)
{
    // The 2 is for the quotes. Three control bytes fill the bound exactly: 6 * 3 + 2 = 20.
    return 6 * size + 2;
}

char* writeJsonString(char* at, const std::string& text)
{
    // Most texts are plain ASCII with nothing to escape (host names, addresses, numbers): they are
    // copied as they are checked, in one pass; the first byte that is neither starts them again
    // on the slow road.
    char* copy = at;
    *copy++ = '"';
    for (const char c : text) {
        if (!needsNoEscape(static_cast<unsigned char>(c)))
            return writeEscapedJsonString(at, text);
        *copy++ = c;
    }
    *copy++ = '"';
    return copy;
}

constexpr std::size_t kIntegerBound = 20; // -9223372036854775808

// Must never be less than what writeValue puts out for the same value. A list of "a" and "b"
// counts 2 + 9 + 9 = 20 bytes, a comma allowed for each item, and is written in 9.
std::size_t valueBound(const FieldValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return stringBound(text->size());
    if (const auto* items = std::get_if<std::vector<std::string>>(&value)) {
        std::size_t bound = 2;
        for (const std::string& item : *items)
            bound += stringBound(item.size()) + 1;
        return bound;
    }
    return kIntegerBound; // null, true, false and any integer
}

char* writeValue(char* at, const FieldValue& value)
{
    // The visitor holds its own copy of the pointer, so its progress reaches the caller through
    // the returned end alone.
    return std::visit(
        [at](const auto& v) mutable {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                return put(at, "null");
            } else if constexpr (std::is_same_v<T, std::string>) {
                return writeJsonString(at, v);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                // The error code can be ignored: 20 characters hold any 64-bit integer with its
                // sign.
                return std::to_chars(at, at + kIntegerBound, v).ptr;
            } else if constexpr (std::is_same_v<T, bool>) {
                return put(at, v ? "true" : "false");
            } else {
                *at++ = '[';
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (i > 0)
                        *at++ = ',';
                    at = writeJsonString(at, v[i]);
                }
                *at++ = ']';
                return at;
            }
        },
        value);
}

} // namespace

// The 2 in each round is for the colon and a comma. One field "a" with the number 1 counts 2 + 8 +
// 2 + 20 = 32 bytes, of which {"a":1} fills 7.
std::size_t jsonObjectBound(const RowFields& fields)
{
    std::size_t bound = 2;
    for (const Field& field : fields)
        bound += stringBound(field.name.size()) + 2 + valueBound(field.value);
    return bound;
}

char* writeJsonObject(char* at, const RowFields& fields)
{
    *at++ = '{';
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            *at++ = ',';
        at = writeJsonString(at, fields[i].name);
        *at++ = ':';
        at = writeValue(at, fields[i].value);
    }
    *at++ = '}';
    return at;
}

std::string jsonString(const std::string& text)
{
    // The string gets its full bound first, because the writer needs real bytes to write into, and
    // is then cut to the end the writer returned.
    std::string out(stringBound(text.size()), '\0');
    out.resize(static_cast<std::size_t>(writeJsonString(out.data(), text) - out.data()));
    return out;
}

std::string jsonObject(const RowFields& fields)
{
    std::string out(jsonObjectBound(fields), '\0');
    out.resize(static_cast<std::size_t>(writeJsonObject(out.data(), fields) - out.data()));
    return out;
}

namespace {

// A reader of the flat objects jsonObject writes (and any JSON of that shape).
class FlatJsonReader {
public:
    // Keeps a view, so the text must outlive the reader. The parsed fields own their strings and
    // do not depend on it.
    explicit FlatJsonReader(std::string_view text) : text_(text) {}

    // Good for one call, as the cursor is not rewound. Names that occur twice are both kept, in
    // order.
    std::optional<RowFields> object()
    {
        RowFields fields;
        skipBlanks();
        if (!take('{'))
            return std::nullopt;
        skipBlanks();
        if (!take('}')) {
            for (;;) {
                // A comma leads back here, where a name has to follow, so a comma right before the
                // closing brace is refused.
                skipBlanks();
                auto name = string();
                skipBlanks();
                if (!name || !take(':'))
                    return std::nullopt;
                skipBlanks();
                auto value = this->value();
                if (!value)
                    return std::nullopt;
                fields.push_back({std::move(*name), std::move(*value)});
                skipBlanks();
                if (take(','))
                    continue;
                if (take('}'))
                    break;
                return std::nullopt;
            }
        }
        skipBlanks();
        // Without this test a second object or stray text after the closing brace would pass
        // unnoticed.
        if (at_ != text_.size())
            return std::nullopt;
        return fields;
    }

private:
    // Moves on only when the character matches, so callers can use it both to test and to consume.
    bool take(char c)
    {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // Near the end substr yields a shorter piece, which merely compares unequal. What follows the
    // word is left to the caller: in "nullx" the x is then neither comma nor bracket and is
    // refused.
    bool takeWord(std::string_view word)
    {
        if (text_.substr(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }
    void skipBlanks()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    // Reads exactly four digits of either case. After a bad digit the cursor is not put back,
    // which does no harm as the whole parse is then given up.
    std::optional<std::uint32_t> hex4()
    {
        if (at_ + 4 > text_.size())
            return std::nullopt;
        std::uint32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return std::nullopt;
        }
        return code;
    }
    std::optional<std::string> string()
    {
        if (!take('"'))
            return std::nullopt;
        std::string out;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            // UTF-8 is judged at the closing quote, since raw bytes are gathered one at a time and
            // a sequence is complete only then.
            if (c == '"')
                return isWellFormedUtf8(out) ? std::optional(out) : std::nullopt;
            if (static_cast<unsigned char>(c) < 0x20)
                return std::nullopt;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (at_ >= text_.size())
                return std::nullopt;
            switch (text_[at_++]) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '/': out.push_back('/'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                auto code = hex4();
                if (!code)
                    return std::nullopt;
                if (*code >= 0xD800 && *code <= 0xDBFF) {
                    if (!take('\\') || !take('u'))
                        return std::nullopt;
                    const auto low = hex4();
                    if (!low || *low < 0xDC00 || *low > 0xDFFF)
                        return std::nullopt;
                    *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                } else if (*code >= 0xDC00 && *code <= 0xDFFF) {
                    return std::nullopt;
                }
                appendUtf8(out, *code);
                break;
            }
            default:
                return std::nullopt;
            }
        }
        return std::nullopt;
    }
    // The first character picks the kind of value. Nested objects and arrays of anything but
    // strings find no branch and give nothing.
    std::optional<FieldValue> value()
    {
        if (at_ >= text_.size())
            return std::nullopt;
        const char c = text_[at_];
        if (c == '"') {
            auto s = string();
            return s ? std::optional<FieldValue>(std::move(*s)) : std::nullopt;
        }
        if (takeWord("null"))
            return FieldValue(nullptr);
        if (takeWord("true"))
            return FieldValue(true);
        if (takeWord("false"))
            return FieldValue(false);
        if (c == '[') {
            ++at_;
            std::vector<std::string> items;
            skipBlanks();
            if (take(']'))
                return FieldValue(std::move(items));
            for (;;) {
                skipBlanks();
                auto item = string();
                if (!item)
                    return std::nullopt;
                items.push_back(std::move(*item));
                skipBlanks();
                if (take(','))
                    continue;
                if (take(']'))
                    return FieldValue(std::move(items));
                return std::nullopt;
            }
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            const bool negative = take('-');
            std::int64_t number = 0;
            std::size_t digits = 0;
            // Up to eighteen digits are taken and a nineteenth is refused, so `number` cannot
            // overflow. A fraction or exponent stops the loop: for 1.5 the value is 1, and the
            // caller then refuses the object at the point.
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
                if (digits++ > 17)
                    return std::nullopt; // beyond what this program writes
                number = number * 10 + (text_[at_++] - '0');
            }
            if (digits == 0)
                return std::nullopt;
            return FieldValue(negative ? -number : number);
        }
        return std::nullopt;
    }

    std::string_view text_;
    // Index of the next unread byte; it never passes the size of the text, which substr in
    // takeWord relies on.
    std::size_t at_ = 0;
};

} // namespace

std::optional<RowFields> parseJsonObject(std::string_view text)
{
    return FlatJsonReader(text).object();
}

// Gives the first match when a name occurs twice. The pointer goes into `fields` and holds as long
// as that vector is neither changed nor destroyed.
const FieldValue* fieldOf(const RowFields& fields, std::string_view name)
{
    for (const Field& field : fields)
        if (field.name == name)
            return &field.value;
    return nullptr;
}
