// An agreement text file, read as rich text and as plain text. Whatever the bytes, the document is
// well made: runs not empty, neighbouring runs with different marks, every run valid UTF-8 with
// no line end or control character but tab. Inserting the names into the runs gives the same
// text as inserting them into the document's plain text.
#include "FuzzInput.h"

#include "setup/RichText.h"

#include <optional>

namespace {

bool isValidUtf8WithoutControls(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = 1;
        char32_t c = lead;
        if (lead >= 0x80) {
            if ((lead & 0xE0) == 0xC0)
                length = 2, c = lead & 0x1F;
            else if ((lead & 0xF0) == 0xE0)
                length = 3, c = lead & 0x0F;
            else if ((lead & 0xF8) == 0xF0)
                length = 4, c = lead & 0x07;
            else
                return false;
            if (text.size() - at < length)
                return false;
            for (std::size_t i = 1; i < length; ++i) {
                const auto next = static_cast<unsigned char>(text[at + i]);
                if ((next & 0xC0) != 0x80)
                    return false;
                c = (c << 6) | (next & 0x3F);
            }
            const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
            if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
                return false;
        }
        if ((c < 0x20 && c != '\t') || (c >= 0x7F && c < 0xA0))
            return false;
        at += length;
    }
    return true;
}

void checkWellMade(const TRichTextDocument& document)
{
    for (const TRichTextParagraph& paragraph : document.Paragraphs) {
        for (std::size_t i = 0; i < paragraph.Runs.size(); ++i) {
            const TRichTextRun& run = paragraph.Runs[i];
            fuzz::require(!run.Text.empty(), "no run is empty");
            fuzz::require(isValidUtf8WithoutControls(run.Text), "a run is UTF-8 without control characters");
            if (i > 0) {
                const TRichTextRun& before = paragraph.Runs[i - 1];
                fuzz::require(before.Bold != run.Bold || before.Italic != run.Italic,
                              "neighbouring runs differ in their marks");
            }
        }
    }
}

void checkNames(const TRichTextDocument& document, std::string_view company, std::string_view app)
{
    TRichTextDocument named = document;
    InsertAgreementNames(named, company, app);
    fuzz::require(named.PlainText() == InsertAgreementNames(document.PlainText(), company, app),
                  "names go into the runs as into the plain text");
    fuzz::require(named.Paragraphs.size() == document.Paragraphs.size(), "names change no paragraph");
    checkWellMade(named);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = fuzz::asText(data, size);
    const std::optional<TRichTextDocument> rich = ReadRichText(bytes);
    if (rich)
        checkWellMade(*rich);
    const TRichTextDocument plain = ReadPlainText(bytes);
    checkWellMade(plain);
    const TRichTextDocument agreement = ReadAgreementText(bytes);
    fuzz::require(agreement == (rich ? *rich : plain), "rich text first, plain text otherwise");

    // Names that hold placeholders themselves, and empty ones.
    checkNames(agreement, "Mir%AppName%lon", "%companyname%Son%APPNAME%del");
    checkNames(agreement, "", "");
    return 0;
}
