#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The agreement text as the agreement page shows it: paragraphs of runs, each run UTF-8 text with
// its bold and italic marks. The page turns it into its own rich text document; nothing here
// knows a widget.
//
// Inside a run, a tab is "\t" and a line break that does not end the paragraph (RTF \line) is
// U+2028 LINE SEPARATOR, the character a Qt text block keeps as a soft line break. No run holds
// a line feed, a carriage return or another control character, and every run is valid UTF-8.

inline constexpr std::string_view RichTextLineBreak = "\xE2\x80\xA8";

// Groups nested deeper than this make a file unreadable as rich text; the agreement texts that
// word processors write stay below 20.
inline constexpr std::size_t RichTextMostNesting = 256;

struct TRichTextRun {
    std::string Text;
    bool Bold = false;
    bool Italic = false;

    bool operator==(const TRichTextRun&) const = default;
};

// Runs are never empty, and two runs next to each other never have the same marks.
struct TRichTextParagraph {
    std::vector<TRichTextRun> Runs;

    std::string Text() const;
    bool operator==(const TRichTextParagraph&) const = default;
};

struct TRichTextDocument {
    std::vector<TRichTextParagraph> Paragraphs;

    // The paragraphs' texts joined by line feeds.
    std::string PlainText() const;
    bool operator==(const TRichTextDocument&) const = default;
};

// Reads the subset of RTF that agreement texts use: groups, \par, \line, \tab, \b and \i with
// their 0 forms, \plain, \v (hidden text), \u with \uc fallbacks, \'hh bytes of code page 1252,
// the escaped \{ \} \\, a few named characters (\emdash, \lquote, \~ ...), and destinations that
// hold no text of the agreement ({\* ...}, \fonttbl, \colortbl, \stylesheet, \info, \pict, field
// instructions, headers, footers ...), which are skipped whole. Raw bytes from 0x80 are read as
// code page 1252 too, as older writers leave them unescaped. Every \par ends a paragraph; text
// after the last one makes one more.
//
// Nothing when the bytes are not rich text: they do not start with "{\rtf" followed by a
// non-letter, or groups nest deeper than RichTextMostNesting. Braces left open at the end are
// taken as closed, and whatever follows the closing of the outermost group is ignored, as a
// rich text box does.
std::optional<TRichTextDocument> ReadRichText(std::string_view bytes);

// Plain text: one paragraph per line (CR LF, LF or CR), no marks. Valid UTF-8 is taken as it is,
// anything else as code page 1252, the code page the agreement texts were written in. A UTF-8
// byte order mark at the start is dropped, as are control characters other than tab.
TRichTextDocument ReadPlainText(std::string_view bytes);

// An agreement file's bytes: rich text when they read as rich text, otherwise plain text.
TRichTextDocument ReadAgreementText(std::string_view bytes);

// Replaces every match of `placeholder` (ASCII letters without regard to case) with `value`, left
// to right; the search goes on after the inserted text, so it is never searched again. A match
// may run over several runs of a paragraph; the value takes the marks of the match's first byte.
void ReplacePlaceholder(TRichTextDocument& document, std::string_view placeholder, std::string_view value);

// The agreement's two names: every "%CompanyName%", then every "%AppName%", in any case. A name
// that is empty takes its placeholder out; the agreement has no use for the bare placeholder.
void InsertAgreementNames(TRichTextDocument& document, std::string_view companyName, std::string_view appName);
std::string InsertAgreementNames(std::string text, std::string_view companyName, std::string_view appName);

// The agreement as the page shows it: ReadAgreementText, then InsertAgreementNames.
TRichTextDocument AgreementDocument(std::string_view fileBytes, std::string_view companyName,
                                    std::string_view appName);
