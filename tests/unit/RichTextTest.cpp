/*
 * Checks reading licence texts into documents of paragraphs and runs, where a run is UTF-8 text
 * with a bold and an italic mark. Most tests are tables: each row holds a rule, the input bytes
 * and the expected paragraphs, and a loop reads the input and compares whole documents. The first
 * groups feed ReadRichText and ReadPlainText directly. The later ones cover ReadAgreementText,
 * which tries rich text before plain text, and the insertion of company and application names into
 * strings and documents. The last test runs the whole chain over sample files and is built only
 * when their folder is defined.
 */
#include "setup/RichText.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// These four helpers fill the run by position: text, then bold, then italic. A change in the order
// of the fields of TRichTextRun would silently swap the marks in every expectation.
TRichTextRun plain(std::string text)
{
    return {std::move(text), false, false};
}
TRichTextRun bold(std::string text)
{
    return {std::move(text), true, false};
}
TRichTextRun italic(std::string text)
{
    return {std::move(text), false, true};
}
TRichTextRun boldItalic(std::string text)
{
    return {std::move(text), true, true};
}

using Paragraphs = std::vector<std::vector<TRichTextRun>>;

// An empty inner list becomes a paragraph without runs, while an empty outer list becomes a
// document without paragraphs. The tables rely on this difference: {{plain("a")}, {},
// {plain("b")}} is three paragraphs.
TRichTextDocument documentOf(const Paragraphs& paragraphs)
{
    TRichTextDocument document;
    for (const auto& runs : paragraphs)
        document.Paragraphs.push_back(TRichTextParagraph{runs});
    return document;
}

// What a test failure shows: every paragraph and run with its marks.
std::string describe(const TRichTextDocument& document)
{
    std::string text;
    for (const TRichTextParagraph& paragraph : document.Paragraphs) {
        text += "[";
        // Both marks go in front of the quoted text, so a bold italic run x prints as BI'x'. The
        // quotes make leading and trailing blanks visible, which often are the whole difference
        // between two runs.
        for (const TRichTextRun& run : paragraph.Runs)
            text += std::string(run.Bold ? "B" : "") + (run.Italic ? "I" : "") + "'" + run.Text + "' ";
        text += "] ";
    }
    return text;
}

struct RichCase {
    // Names the row in the failure output, so it should state the behaviour checked, not the
    // input.
    const char* rule;
    std::string rtf;
    Paragraphs expected;
};

void expectReads(const std::vector<RichCase>& cases)
{
    for (const RichCase& c : cases) {
        SCOPED_TRACE(c.rule);
        const std::optional<TRichTextDocument> read = ReadRichText(c.rtf);
        // A failed ASSERT returns from this function only. The remaining rows are then skipped,
        // but the calling test would go on with whatever follows its call. The check has to stand
        // before the dereference of the optional below.
        ASSERT_TRUE(read.has_value()) << c.rtf;
        EXPECT_EQ(*read, documentOf(c.expected)) << describe(*read);
    }
}

TEST(RichText, Paragraphs)
{
    // An escaped CR LF counts as one paragraph end, not two. A cell ends in a tab and only the row
    // ends the paragraph, so two cells give "a\tb\t" in one run. The bytes E2 80 A8 are U+2028,
    // the line separator; the literal is split after them because a hex escape would take the
    // following b as another digit.
    expectReads({
        {"every \\par ends a paragraph", R"({\rtf1\ansi First\par Second\par})", {{plain("First")}, {plain("Second")}}},
        {"text after the last \\par makes one more", R"({\rtf1 a\par b})", {{plain("a")}, {plain("b")}}},
        {"empty paragraphs stay", R"({\rtf1 a\par\par b\par})", {{plain("a")}, {}, {plain("b")}}},
        {"an empty document", R"({\rtf1})", {}},
        {"line ends of the file are not text", "{\\rtf1 one\r\ntwo\ntree\\par}", {{plain("onetwotree")}}},
        {"an escaped line end is a \\par", "{\\rtf1 a\\\nb\\\r\nc}", {{plain("a")}, {plain("b")}, {plain("c")}}},
        {"\\pard is no paragraph end", R"({\rtf1 a\pard b})", {{plain("ab")}}},
        {"\\page and \\sect end paragraphs", R"({\rtf1 a\page b\sect c})", {{plain("a")}, {plain("b")}, {plain("c")}}},
        {"\\line breaks inside the paragraph, \\tab is a tab", R"({\rtf1 a\line b\tab c})",
         {{plain("a\xE2\x80\xA8" "b\tc")}}},
        {"table cells and rows", R"({\rtf1 a\cell b\cell\row c})", {{plain("a\tb\t")}, {plain("c")}}},
    });
}

TEST(RichText, BoldAndItalicRuns)
{
    // Only one blank is eaten after a control word: in "\b0  plain" the first ends the word and
    // the second is text, hence " plain". Runs are compared exactly, so neighbours with equal
    // marks must come out as one run even when groups or switches without effect lie between them.
    expectReads({
        {"the blank after a control word belongs to it", R"({\rtf1\b bold\b0  plain})",
         {{bold("bold"), plain(" plain")}}},
        {"groups keep their marks to themselves", R"({\rtf1 a {\b b {\i c}} d\par})",
         {{plain("a "), bold("b "), boldItalic("c"), plain(" d")}}},
        {"\\b0 and \\i0 switch off", R"({\rtf1\b\i x\i0 y\b0 z})", {{boldItalic("x"), bold("y"), plain("z")}}},
        {"any number but 0 switches on", R"({\rtf1\b1 x\b0 y\i2 z})", {{bold("x"), plain("y"), italic("z")}}},
        {"\\plain switches both off", R"({\rtf1\b\i x\plain y})", {{boldItalic("x"), plain("y")}}},
        {"marks go on over a \\par", R"({\rtf1\b x\par y})", {{bold("x")}, {bold("y")}}},
        {"runs of equal marks join", R"({\rtf1 a{\b}b{c}{\i0 d}})", {{plain("abcd")}}},
        {"a word that ends at a digit", R"({\rtf1\b1x})", {{bold("x")}}},
        {"a negative number", R"({\rtf1\b-1 x})", {{bold("x")}}},
    });
}

TEST(RichText, Characters)
{
    // With a bad digit only the \' goes and the characters after it stay text, so a\'zzb\'4 reads
    // as "azzb4" and the brace after the 4 still closes the group. Code page bytes without a
    // character become U+FFFD, written EF BF BD here.
    expectReads({
        {"\\'hh is a byte of code page 1252", R"({\rtf1 M\'e4rz \'DCber \'80 \'93q\'94})",
         {{plain("M\xC3\xA4rz \xC3\x9C" "ber \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D")}}},
        {"a raw byte from 0x80 is code page 1252 too", "{\\rtf1 caf\xE9}", {{plain("caf\xC3\xA9")}}},
        {"undefined code page bytes", R"({\rtf1 \'81\'8d})", {{plain("\xEF\xBF\xBD\xEF\xBF\xBD")}}},
        {"\\'h with a bad digit is dropped", R"({\rtf1 a\'zzb\'4})", {{plain("azzb4")}}},
        {"escaped braces and backslash", R"({\rtf1 \{a\} \\b})", {{plain("{a} \\b")}}},
        {"named characters", R"({\rtf1 \lquote a\rquote\~b\endash c\emdash\bullet\ldblquote\rdblquote})",
         {{plain("\xE2\x80\x98" "a\xE2\x80\x99\xC2\xA0" "b\xE2\x80\x93" "c"
                 "\xE2\x80\x94\xE2\x80\xA2\xE2\x80\x9C\xE2\x80\x9D")}}},
        {"optional hyphen shows nothing, non-breaking hyphen shows", R"({\rtf1 a\-b\_c})",
         {{plain("ab\xE2\x80\x91" "c")}}},
        {"control characters are dropped", R"({\rtf1 a\'00b\'07c\'0a})", {{plain("abc")}}},
        {"unknown control words show nothing", R"({\rtf1\deff0\fs20\f0\lang1031 text\ulnone})", {{plain("text")}}},
    });
}

TEST(RichText, UnicodeAndFallbacks)
{
    expectReads({
        {"\\u with its one fallback character", R"({\rtf1 \u8364?})", {{plain("\xE2\x82\xAC")}}},
        {"the fallback count of \\uc", R"({\rtf1\uc2 \u8364??x})", {{plain("\xE2\x82\xAC" "x")}}},
        {"\\uc0: no fallback", R"({\rtf1\uc0\u8364 x})", {{plain("\xE2\x82\xAC" "x")}}},
        {"a \\'hh fallback is one character", R"({\rtf1\u228\'e4 x})", {{plain("\xC3\xA4 x")}}},
        {"a negative \\u counts from 65536", R"({\rtf1 \u-223?})", {{plain("\xEF\xBC\xA1")}}},
        {"a surrogate pair is one character", R"({\rtf1 \u-10179?\u-8704?})", {{plain("\xF0\x9F\x98\x80")}}},
        {"a lone surrogate", R"({\rtf1 \u55357?x\u56832?})", {{plain("\xEF\xBF\xBDx\xEF\xBF\xBD")}}},
        {"a fallback stops at the group end", R"({\rtf1{\uc3\u8364 a}b})", {{plain("\xE2\x82\xAC" "b")}}},
        {"\\uc belongs to its group", R"({\rtf1{\uc0 x}\u8364?})", {{plain("x\xE2\x82\xAC")}}},
        {"an out-of-range \\u", R"({\rtf1 \u99999999?})", {{plain("\xEF\xBF\xBD")}}},
    });
}

TEST(RichText, SkippedDestinations)
{
    // After "\bin4 " the four bytes }}{{ are data, and the next brace closes the picture; counting
    // braces in the data would lose "Body" or end the document early. In the last row neither the
    // marks nor the \par of the skipped group may reach the y, which stays plain and in the first
    // paragraph.
    expectReads({
        {"font, colour and style tables",
         R"({\rtf1{\fonttbl{\f0 Arial;}{\f1 Times;}}{\colortbl;\red0\green0\blue0;}{\stylesheet{\s0 Normal;}}Body})",
         {{plain("Body")}}},
        {"document information", R"({\rtf1{\info{\title T}{\author A}}Body})", {{plain("Body")}}},
        {"any {\\* ...} group", R"({\rtf1{\*\generator Riched20;}{\*\unknown x{y}}Body})", {{plain("Body")}}},
        {"a picture's binary data holds braces", "{\\rtf1{\\pict\\bin4 }}{{}Body}", {{plain("Body")}}},
        {"a picture in hex", R"({\rtf1 a{\pict\pngblip 89504e47}b})", {{plain("ab")}}},
        {"a field shows its result", R"({\rtf1{\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}}})", {{plain("link")}}},
        {"headers and footers", R"({\rtf1{\header H}{\footer F}Body})", {{plain("Body")}}},
        {"hidden text", R"({\rtf1 a{\v hidden}b\v more\v0 c})", {{plain("abc")}}},
        {"nothing in a skipped group leaks out", R"({\rtf1{\fonttbl\b{\i x}\par}y})", {{plain("y")}}},
    });
}

TEST(RichText, NestingAndBraces)
{
    // The outermost group is level one and the loop starts at 1, so exactly RichTextMostNesting
    // groups are open at the x.
    std::string deepest = "{\\rtf1";
    for (std::size_t i = 1; i < RichTextMostNesting; ++i)
        deepest += "{\\b";
    // Closes all groups but the outermost, so the y is read at level one, where \b was never set,
    // and must be plain again.
    deepest += " x" + std::string(RichTextMostNesting - 1, '}') + "y}";
    expectReads({
        {"nested groups", R"({\rtf1 a{{{\b b}c}{\i d}}e})",
         {{plain("a"), bold("b"), plain("c"), italic("d"), plain("e")}}},
        {"the deepest nesting read", deepest, {{bold("x"), plain("y")}}},
        {"braces left open are taken as closed", R"({\rtf1 a\par{\b b)", {{plain("a")}, {bold("b")}}},
        {"text after the outermost group is ignored", R"({\rtf1 a}b}c{)", {{plain("a")}}},
        {"a backslash at the very end", "{\\rtf1 a\\", {{plain("a")}}},
        {"{\\rtf alone", "{\\rtf", {}},
    });
}

TEST(RichText, WhatIsNotRichText)
{
    // Here the loop runs up to and including RichTextMostNesting, which with the outermost group
    // makes one level more than is read. Together with the deepest case above it pins the limit
    // from both sides.
    std::string tooDeep = "{\\rtf1";
    for (std::size_t i = 1; i <= RichTextMostNesting; ++i)
        tooDeep += "{";
    tooDeep += "x";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"plain text", "Just a licence."},
        {"nothing", ""},
        {"a blank before the brace", " {\\rtf1 a}"},
        {"another control word", "{\\rtfx a}"},
        {"upper case", "{\\RTF1 a}"},
        {"no brace", "\\rtf1 a"},
        {"a byte order mark first", "\xEF\xBB\xBF{\\rtf1 a}"},
        {"groups nested too deep", tooDeep},
    };
    // Failure is an empty optional, which differs from the document without paragraphs that
    // {\rtf1} gives.
    for (const auto& [rule, bytes] : cases)
        EXPECT_EQ(ReadRichText(bytes), std::nullopt) << rule;
}

TEST(PlainText, Lines)
{
    // The control character row passes the length 7 because a string built from the bare literal
    // would end at the \0 inside it. The seventh byte is the literal's own terminator, and it is
    // dropped as well.
    const struct {
        const char* rule;
        std::string bytes;
        Paragraphs expected;
    } cases[] = {
        {"LF", "one\ntwo", {{plain("one")}, {plain("two")}}},
        {"CR LF and a last line end", "one\r\ntwo\r\n", {{plain("one")}, {plain("two")}}},
        {"lone CR", "one\rtwo\r", {{plain("one")}, {plain("two")}}},
        {"empty lines stay", "one\n\n\ntwo", {{plain("one")}, {}, {}, {plain("two")}}},
        {"nothing", "", {}},
        {"UTF-8 as it is", "M\xC3\xA4rz \xE2\x82\xAC", {{plain("M\xC3\xA4rz \xE2\x82\xAC")}}},
        {"anything else is code page 1252", "M\xE4rz \x80", {{plain("M\xC3\xA4rz \xE2\x82\xAC")}}},
        {"byte order mark dropped", "\xEF\xBB\xBFtext", {{plain("text")}}},
        {"tabs stay, other control characters go", std::string("a\tb\0c\x1b", 7), {{plain("a\tbc")}}},
        {"a broken RTF header is plain text", "{\\rtfx a}", {{plain("{\\rtfx a}")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const TRichTextDocument read = ReadPlainText(c.bytes);
        EXPECT_EQ(read, documentOf(c.expected)) << describe(read);
    }
}

TEST(AgreementText, RichTextFirstThenPlainText)
{
    // The second text lacks the rtf header and the third nests one level too deep. Both come back
    // as plain text with their braces and control words showing, rather than as an error or an
    // empty document.
    EXPECT_EQ(ReadAgreementText("{\\rtf1{\\b Terms}\\par}"), documentOf({{bold("Terms")}}));
    EXPECT_EQ(ReadAgreementText("{\\b Terms}\n"), documentOf({{plain("{\\b Terms}")}}));
    EXPECT_EQ(ReadAgreementText("{\\rtf1" + std::string(RichTextMostNesting, '{')),
              documentOf({{plain("{\\rtf1" + std::string(RichTextMostNesting, '{'))}}));
}

TEST(AgreementText, PlaceholdersInAnyCase)
{
    // The rows fix the order of insertion: company first, application second, with inserted
    // application names not searched again. So company "a %AppName%" with application "S" gives "a
    // S", while an application name holding %CompanyName% keeps it. Case folding covers ASCII
    // letters only.
    const struct {
        const char* rule;
        std::string text;
        const char* company;
        const char* app;
        std::string expected;
    } cases[] = {
        {"both, as written in the files", "%CompanyName% makes %AppName%.", "Mirlon", "Sondel", "Mirlon makes Sondel."},
        {"lower and upper case", "%companyname% %APPNAME% %aPpNaMe%", "Mirlon", "Sondel", "Mirlon Sondel Sondel"},
        {"names inserted as they were set", "%appname%", "", "sonDEL 2", "sonDEL 2"},
        {"a name holding its own placeholder goes in once", "%AppName%!", "", "x%AppName%", "x%AppName%!"},
        {"the company goes in first, so an application placeholder in it is met", "%CompanyName%", "a %AppName%", "S",
         "a S"},
        {"a company placeholder in the application name stays", "%AppName%", "C", "%CompanyName%", "%CompanyName%"},
        {"an empty name takes its placeholder out", "[%AppName%]", "", "", "[]"},
        {"no placeholder", "%App Name% %AppName", "C", "A", "%App Name% %AppName"},
        {"other letters are not folded", "%\xC3\x84ppName%", "C", "A", "%\xC3\x84ppName%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(InsertAgreementNames(c.text, c.company, c.app), c.expected);
        // The same row also goes through the overload that changes a document in place. Each text
        // is a single line without a line end, so PlainText can be compared with the string result
        // directly.
        TRichTextDocument document = ReadPlainText(c.text);
        InsertAgreementNames(document, c.company, c.app);
        EXPECT_EQ(document.PlainText(), c.expected);
    }
}

TEST(AgreementText, PlaceholdersInRuns)
{
    // A placeholder may be split by formatting. In x%App{\b Name}% it starts in a plain run, so
    // the name is plain and joins the text around it to "xSondel "; in {\i %App}Name% it starts in
    // an italic one.
    const struct {
        const char* rule;
        std::string rtf;
        Paragraphs expected;
    } cases[] = {
        {"inside a bold run", R"({\rtf1{\b %AppName%} by %CompanyName%})", {{bold("Sondel"), plain(" by Mirlon")}}},
        {"over several runs, with the marks of its first byte", R"({\rtf1 x%App{\b Name}% {\i %App}Name%})",
         {{plain("xSondel "), italic("Sondel")}}},
        {"in every paragraph", R"({\rtf1 %appname%\par{\b %APPNAME%}\par})", {{plain("Sondel")}, {bold("Sondel")}}},
        {"a name keeps the marks of its placeholder", R"({\rtf1 a{\b %CompanyName%}b})",
         {{plain("a"), bold("Mirlon"), plain("b")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const TRichTextDocument document = AgreementDocument(c.rtf, "Mirlon", "Sondel");
        EXPECT_EQ(document, documentOf(c.expected)) << describe(document);
    }
    // An empty name leaves nothing of the bold run, and the plain runs on both sides must then
    // join to one "ab" instead of leaving an empty run between them.
    TRichTextDocument emptied = *ReadRichText(R"({\rtf1 a{\b %CompanyName%}b})");
    InsertAgreementNames(emptied, "", "");
    EXPECT_EQ(emptied, documentOf({{plain("ab")}})) << describe(emptied);
}

#ifdef SONDEL_DISTRIBUTION_SOURCE_DIR
TEST(AgreementText, SampleDistributionTexts)
{
    const std::string folder = SONDEL_DISTRIBUTION_SOURCE_DIR;
    const struct {
        const char* file;
        // Used twice: whether the file reads as rich text, and whether its title is bold. All
        // names end in .txt, so only the content decides the format.
        bool rich;
        std::string title;
    } cases[] = {
        {"EULA_English.txt", true, "END-USER LICENCE AGREEMENT FOR Sondel"},
        {"EULA_German.txt", true, "ENDBENUTZER-LIZENZVEREINBARUNG F\xC3\x9CR Sondel"},
        {"EULA_Neutral.txt", false, "END-USER LICENCE AGREEMENT FOR Sondel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = readBytes(folder + "/" + c.file);
        // Stops the test at a file that is absent or empty, where the later checks would say
        // nothing useful.
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(ReadRichText(bytes).has_value(), c.rich);
        const TRichTextDocument document = AgreementDocument(bytes, "Mirlon", "Sondel");
        ASSERT_FALSE(document.Paragraphs.empty());
        // The title must be the whole first paragraph and a single run, so a stray mark inside it
        // fails too.
        EXPECT_EQ(document.Paragraphs[0], (TRichTextParagraph{{TRichTextRun{c.title, c.rich, false}}}))
            << describe(document);
        const std::string text = document.PlainText();
        // These searches cover the entire text, so they hold only as long as the sample files use
        // no percent sign or backslash of their own.
        EXPECT_EQ(text.find('%'), std::string::npos) << "a placeholder is left";
        EXPECT_EQ(text.find('\\'), std::string::npos) << "a control word shows";
        EXPECT_NE(text.find("Mirlon"), std::string::npos);
    }
}
#endif

} // namespace
