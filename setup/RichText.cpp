#include "setup/RichText.h"

#include "common/text/AsciiCase.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Code page 1252 from 0x80 to 0x9F; the five bytes it leaves undefined read as U+FFFD.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

char32_t fromCp1252(unsigned char byte)
{
    return (byte >= 0x80 && byte < 0xA0) ? kCp1252High[byte - 0x80] : char32_t{byte};
}

// C0 and C1 control characters and DEL; a tab is text.
bool isControl(char32_t c)
{
    return (c < 0x20 && c != '\t') || (c >= 0x7F && c < 0xA0);
}

bool isSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c > 0x10FFFF || isSurrogate(c))
        c = kReplacementCharacter;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The code point that starts at `at`, and how many bytes it takes; nothing when the bytes there
// are not the shortest UTF-8 form of a code point.
std::optional<std::pair<char32_t, std::size_t>> decodeUtf8(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return std::pair{char32_t{lead}, std::size_t{1}};
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() - at < length)
        return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || isSurrogate(c))
        return std::nullopt;
    return std::pair{c, length};
}

bool isValidUtf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = decodeUtf8(text, at);
        if (!decoded)
            return false;
        at += decoded->second;
    }
    return true;
}

// Collects runs and paragraphs, joining text of equal marks into one run.
class DocumentWriter {
public:
    void append(char32_t c, bool bold, bool italic)
    {
        std::vector<TRichTextRun>& runs = paragraph_.Runs;
        if (runs.empty() || runs.back().Bold != bold || runs.back().Italic != italic)
            runs.push_back(TRichTextRun{{}, bold, italic});
        appendUtf8(runs.back().Text, c);
    }
    void endParagraph()
    {
        document_.Paragraphs.push_back(std::move(paragraph_));
        paragraph_ = {};
    }
    TRichTextDocument finish()
    {
        if (!paragraph_.Runs.empty())
            endParagraph();
        return std::move(document_);
    }

private:
    TRichTextDocument document_;
    TRichTextParagraph paragraph_;
};

// Destinations whose groups hold no text of the agreement: tables, document properties, pictures
// and objects, field instructions, headers, footers, notes, index and bookmark marks. Sorted, for
// the binary search.
constexpr std::string_view kSkippedDestinations[] = {
    "aftncn", "aftnsep", "aftnsepc", "annotation", "atnauthor", "atndate", "atnid", "atnref",
    "author", "bkmkend", "bkmkstart", "buptim", "category", "colorschememapping", "colortbl",
    "comment", "company", "creatim", "datastore", "doccomm", "docvar", "falt", "filetbl", "fldinst",
    "fontemb", "fontfile", "fonttbl", "footer", "footerf", "footerl", "footerr", "footnote",
    "ftncn", "ftnsep", "ftnsepc", "generator", "header", "headerf", "headerl", "headerr", "info",
    "keywords", "latentstyles", "listoverridetable", "listtable", "manager", "nonshppict",
    "objdata", "object", "operator", "pgdsctbl", "pict", "pn", "printim", "private", "revtbl",
    "revtim", "rsidtbl", "rxe", "shp", "stylesheet", "subject", "tc", "template", "themedata",
    "title", "txe", "userprops", "xe", "xmlnstbl",
};
static_assert(std::ranges::is_sorted(kSkippedDestinations));

bool isSkippedDestination(std::string_view word)
{
    return std::ranges::binary_search(kSkippedDestinations, word);
}

struct NamedCharacter {
    std::string_view Word;
    char32_t Character;
};

constexpr std::array<NamedCharacter, 10> kNamedCharacters = {{
    {"bullet", 0x2022},
    {"emdash", 0x2014},
    {"emspace", 0x2003},
    {"endash", 0x2013},
    {"enspace", 0x2002},
    {"ldblquote", 0x201C},
    {"lquote", 0x2018},
    {"qmspace", 0x2005},
    {"rdblquote", 0x201D},
    {"rquote", 0x2019},
}};

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// What a group passes on to the groups inside it.
struct GroupState {
    bool Bold = false;
    bool Italic = false;
    bool Hidden = false;
    bool Skipped = false; // a destination without agreement text: nothing in it counts
    std::int64_t FallbackLength = 1; // \uc: characters that stand in for each \u
};

class RichTextReader {
public:
    explicit RichTextReader(std::string_view bytes) : bytes_(bytes) {}

    std::optional<TRichTextDocument> read()
    {
        constexpr std::string_view kMagic = "{\\rtf";
        if (!bytes_.starts_with(kMagic) || (bytes_.size() > kMagic.size() && isLetter(bytes_[kMagic.size()])))
            return std::nullopt;
        while (pos_ < bytes_.size()) {
            const char c = bytes_[pos_++];
            switch (c) {
            case '{':
                if (groups_.size() >= RichTextMostNesting)
                    return std::nullopt;
                groups_.push_back(groups_.empty() ? GroupState{} : groups_.back());
                fallbackLeft_ = 0;
                break;
            case '}':
                groups_.pop_back();
                fallbackLeft_ = 0;
                if (groups_.empty())
                    return finish();
                break;
            case '\\':
                controlSequence();
                break;
            case '\r':
            case '\n':
                break; // line ends of the file are not text
            default:
                text(fromCp1252(static_cast<unsigned char>(c)));
                break;
            }
        }
        return finish(); // braces left open: taken as closed
    }

private:
    GroupState& group() { return groups_.back(); }

    // A fallback character after \u is dropped, whatever it is; true when this one was.
    bool takenByFallback()
    {
        if (fallbackLeft_ == 0)
            return false;
        --fallbackLeft_;
        return true;
    }

    void text(char32_t c)
    {
        if (takenByFallback() || group().Skipped || group().Hidden)
            return;
        emit(c);
    }

    void emit(char32_t c)
    {
        flushLoneSurrogate();
        if (isControl(c))
            return;
        writer_.append(c, group().Bold, group().Italic);
    }

    void flushLoneSurrogate()
    {
        if (highSurrogate_ == 0)
            return;
        highSurrogate_ = 0;
        writer_.append(kReplacementCharacter, group().Bold, group().Italic);
    }

    void endParagraph()
    {
        flushLoneSurrogate();
        writer_.endParagraph();
    }

    TRichTextDocument finish()
    {
        if (groups_.empty())
            groups_.emplace_back();
        flushLoneSurrogate();
        return writer_.finish();
    }

    void controlSequence()
    {
        if (pos_ >= bytes_.size())
            return;
        if (isLetter(bytes_[pos_])) {
            controlWord();
            return;
        }
        const char symbol = bytes_[pos_++];
        switch (symbol) {
        case '\'':
            hexByte();
            break;
        case '*':
            group().Skipped = true; // an optional destination: this reader knows none worth reading
            break;
        case '\\':
        case '{':
        case '}':
            text(static_cast<unsigned char>(symbol));
            break;
        case '~':
            text(0x00A0);
            break;
        case '_':
            text(0x2011);
            break;
        case '\r':
        case '\n':
            word("par", false, 0);
            break;
        default:
            // \- (optional hyphen), \| and \: among others show nothing, but stand in for a \u.
            takenByFallback();
            break;
        }
    }

    void hexByte()
    {
        if (bytes_.size() - pos_ >= 2) {
            const int high = asciiHexDigit(bytes_[pos_]);
            const int low = asciiHexDigit(bytes_[pos_ + 1]);
            if (high >= 0 && low >= 0) {
                pos_ += 2;
                text(fromCp1252(static_cast<unsigned char>(high * 16 + low)));
                return;
            }
        }
        takenByFallback();
    }

    void controlWord()
    {
        const std::size_t start = pos_;
        while (pos_ < bytes_.size() && isLetter(bytes_[pos_]))
            ++pos_;
        const std::string_view name = bytes_.substr(start, pos_ - start);

        bool negative = false;
        if (pos_ + 1 < bytes_.size() && bytes_[pos_] == '-' && isDigit(bytes_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        bool hasParameter = false;
        std::int64_t parameter = 0;
        constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
        while (pos_ < bytes_.size() && isDigit(bytes_[pos_])) {
            hasParameter = true;
            parameter = std::min(parameter * 10 + (bytes_[pos_++] - '0'), kLargest + 1);
        }
        if (negative)
            parameter = -parameter;
        if (pos_ < bytes_.size() && bytes_[pos_] == ' ')
            ++pos_; // the blank that ends a control word belongs to it
        word(name, hasParameter, parameter);
    }

    void word(std::string_view name, bool hasParameter, std::int64_t parameter)
    {
        if (name == "bin") {
            // Binary data is never read as rich text, whichever group it is in.
            const std::size_t length = hasParameter && parameter > 0 ? static_cast<std::size_t>(parameter) : 0;
            pos_ += std::min(length, bytes_.size() - pos_);
            takenByFallback();
            return;
        }
        if (takenByFallback() || group().Skipped)
            return;
        if (isSkippedDestination(name)) {
            group().Skipped = true;
            return;
        }
        const bool on = !hasParameter || parameter != 0;
        if (name == "par" || name == "sect" || name == "page" || name == "row" || name == "nestrow") {
            endParagraph();
        } else if (name == "line") {
            if (!group().Hidden)
                emit(0x2028);
        } else if (name == "tab" || name == "cell" || name == "nestcell") {
            if (!group().Hidden)
                emit('\t');
        } else if (name == "b") {
            group().Bold = on;
        } else if (name == "i") {
            group().Italic = on;
        } else if (name == "v") {
            group().Hidden = on;
        } else if (name == "plain") {
            group().Bold = group().Italic = group().Hidden = false;
        } else if (name == "uc") {
            group().FallbackLength = hasParameter ? std::max<std::int64_t>(parameter, 0) : 1;
        } else if (name == "u") {
            if (hasParameter)
                unicode(parameter);
        } else {
            for (const NamedCharacter& named : kNamedCharacters) {
                if (named.Word == name) {
                    if (!group().Hidden)
                        emit(named.Character);
                    break;
                }
            }
        }
    }

    // \u gives a signed 16-bit UTF-16 code unit; pairs of surrogates make one character.
    void unicode(std::int64_t value)
    {
        fallbackLeft_ = group().FallbackLength;
        if (group().Hidden)
            return;
        if (value < 0)
            value += 0x10000;
        if (value < 0 || value > 0x10FFFF) {
            emit(kReplacementCharacter);
            return;
        }
        const auto c = static_cast<char32_t>(value);
        if (c >= 0xD800 && c <= 0xDBFF) {
            flushLoneSurrogate();
            highSurrogate_ = c;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            if (highSurrogate_ == 0) {
                emit(kReplacementCharacter);
                return;
            }
            const char32_t combined = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (c - 0xDC00);
            highSurrogate_ = 0;
            emit(combined);
        } else {
            emit(c);
        }
    }

    std::string_view bytes_;
    std::size_t pos_ = 0;
    std::vector<GroupState> groups_;
    std::int64_t fallbackLeft_ = 0;
    char32_t highSurrogate_ = 0;
    DocumentWriter writer_;
};

unsigned char marksOf(const TRichTextRun& run)
{
    return static_cast<unsigned char>((run.Bold ? 1 : 0) | (run.Italic ? 2 : 0));
}

void replaceInParagraph(TRichTextParagraph& paragraph, std::string_view placeholder, std::string_view value)
{
    std::string text;
    std::vector<unsigned char> marks; // one per byte of text
    for (const TRichTextRun& run : paragraph.Runs) {
        text += run.Text;
        marks.insert(marks.end(), run.Text.size(), marksOf(run));
    }
    std::size_t at = findIgnoringCase(text, placeholder);
    if (at == std::string_view::npos)
        return;
    while (at != std::string_view::npos) {
        const unsigned char mark = marks[at];
        text.replace(at, placeholder.size(), value);
        const auto first = marks.begin() + static_cast<std::ptrdiff_t>(at);
        marks.erase(first, first + static_cast<std::ptrdiff_t>(placeholder.size()));
        marks.insert(marks.begin() + static_cast<std::ptrdiff_t>(at), value.size(), mark);
        at = findIgnoringCase(text, placeholder, at + value.size());
    }
    paragraph.Runs.clear();
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i;
        while (end < text.size() && marks[end] == marks[i])
            ++end;
        paragraph.Runs.push_back(TRichTextRun{text.substr(i, end - i), (marks[i] & 1) != 0, (marks[i] & 2) != 0});
        i = end;
    }
}

} // namespace

std::string TRichTextParagraph::Text() const
{
    std::string text;
    for (const TRichTextRun& run : Runs)
        text += run.Text;
    return text;
}

std::string TRichTextDocument::PlainText() const
{
    std::string text;
    for (std::size_t i = 0; i < Paragraphs.size(); ++i) {
        if (i > 0)
            text.push_back('\n');
        text += Paragraphs[i].Text();
    }
    return text;
}

std::optional<TRichTextDocument> ReadRichText(std::string_view bytes)
{
    return RichTextReader(bytes).read();
}

TRichTextDocument ReadPlainText(std::string_view bytes)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (bytes.starts_with(kByteOrderMark))
        bytes.remove_prefix(kByteOrderMark.size());
    const bool utf8 = isValidUtf8(bytes);
    DocumentWriter writer;
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t c = fromCp1252(static_cast<unsigned char>(bytes[at]));
        std::size_t length = 1;
        if (utf8) {
            std::tie(c, length) = *decodeUtf8(bytes, at);
        }
        at += length;
        if (c == '\r' || c == '\n') {
            if (c == '\r' && at < bytes.size() && bytes[at] == '\n')
                ++at;
            writer.endParagraph();
        } else if (!isControl(c)) {
            writer.append(c, false, false);
        }
    }
    return writer.finish();
}

TRichTextDocument ReadAgreementText(std::string_view bytes)
{
    if (std::optional<TRichTextDocument> rich = ReadRichText(bytes))
        return std::move(*rich);
    return ReadPlainText(bytes);
}

void ReplacePlaceholder(TRichTextDocument& document, std::string_view placeholder, std::string_view value)
{
    if (placeholder.empty())
        return;
    for (TRichTextParagraph& paragraph : document.Paragraphs)
        replaceInParagraph(paragraph, placeholder, value);
}

void InsertAgreementNames(TRichTextDocument& document, std::string_view companyName, std::string_view appName)
{
    ReplacePlaceholder(document, "%CompanyName%", companyName);
    ReplacePlaceholder(document, "%AppName%", appName);
}

std::string InsertAgreementNames(std::string text, std::string_view companyName, std::string_view appName)
{
    text = replaceIgnoringCase(std::move(text), "%CompanyName%", companyName);
    return replaceIgnoringCase(std::move(text), "%AppName%", appName);
}

TRichTextDocument AgreementDocument(std::string_view fileBytes, std::string_view companyName,
                                    std::string_view appName)
{
    TRichTextDocument document = ReadAgreementText(fileBytes);
    InsertAgreementNames(document, companyName, appName);
    return document;
}
