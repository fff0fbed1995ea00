// The setup wizard's container and pages over resource files of the test's own: which pages take
// part, the buttons of each state, acceptance of the agreement, the language choice and the
// agreement text of each language with its neutral fallback.
#include "setup/Languages.h"
#include "setup/SetupError.h"
#include "setup/frContainer.h"
#include "setup/frLicense.h"
#include "setup/frWelcome.h"
#include "setup/uScramble.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// The prefix marks each title and the Next caption with its language, so a test can tell which
// section a label was read from: section("German", "de") gives "de welcome", "de agreement", "de
// finish" and "de next". No key for the Back caption is written, and the test of the default
// caption relies on that gap.
std::string section(const std::string& name, const std::string& topPrefix)
{
    return "[" + name + "]\n1.TopString=" + topPrefix + " welcome\n2.TopString=" + topPrefix
           + " agreement\n3.TopString=" + topPrefix + " finish\n2.Accept=yes\n2.DoNotAccept=no\n2.EULA=EULA\n"
           + "4.NextBtn=" + topPrefix + " next\n";
}

// Members are destroyed in reverse order of declaration. The spy goes before the container it
// watches, the container before the manager and the resource file it was given as plain pointers,
// and the folder goes last. Keep that order when adding a member.
class SetupWizardTest : public ::testing::Test {
protected:
    // A resource file with `general` keys and the language sections, and a wizard over it.
    void build(const std::string& general, const std::string& languages, const std::string& defaultLanguage = "English")
    {
        // `general` follows the company name directly, so its keys fall into [General].
        // `languages` must therefore begin with a section header of its own.
        const std::string plain = "[General]\nAppName=Sondel\nCompanyName=Corvane\n" + general + languages;
        // Each call uses the same file name, so a test may build several wizards in turn.
        // Agreement files written to the folder beforehand stay there for the wizard to read.
        const std::string fileName = folder.file("Resources.dat");
        {
            // The block ends the stream's life before the same file is opened for reading. Both
            // sides need the same key, or the sections would not be read back as text.
            TEncodedStream stream(fileName, StreamMode::Create, BuiltInScrambleKey());
            stream.Write(plain.data(), plain.size());
        }
        ini = std::make_unique<TScrambeledMemIniFile>(fileName, BuiltInScrambleKey());
        ini->SetAppName("Sondel");
        ini->SetCompanyName("Corvane");
        manager.LoadLanguages(*ini);
        // The starting language has to be set here, because the container is given whatever the
        // manager reports as current further down.
        manager.SetCurrentLanguage(LanguageNameToId(defaultLanguage));
        container = std::make_unique<TfrmContainter>(nullptr);
        // The spy is connected before the container gets its settings. With no page taking part,
        // OnFinish is emitted while build() is still running, and a spy connected afterwards would
        // count 0.
        finished = std::make_unique<QSignalSpy>(container.get(), &TfrmContainter::OnFinish);
        container->SetStyle(1);
        container->SetIniFile(ini.get());
        container->SetSourceFolder(folder.path().string());
        container->SetCompanyName("Corvane");
        container->SetAppName(appName);
        container->SetLanguage(manager.CurrentLanguage());
        container->SetLanguageManager(&manager);
        container->show();
    }
    // The kinds come in the order in which the container holds its pages, so pages 1 and 3 alone
    // give {1, 3}.
    std::vector<int> pageKinds() const
    {
        std::vector<int> kinds;
        for (const TfrmWizardBase* page : container->Pages())
            kinds.push_back(page->PageKind);
        return kinds;
    }
    // "B" back, "N" next, "F" finish for each shown button, lower case when disabled.
    std::string buttons() const
    {
        std::string shown;
        for (const auto& [push, letter] : {std::pair{container->btBack, 'B'}, std::pair{container->btNext, 'N'},
                                           std::pair{container->btFinish, 'F'}}) {
            // isHidden() asks for the button's own state and does not depend on whether the window
            // is on screen. A disabled button's letter is moved to lower case by adding 32, so 'N'
            // (78) becomes 'n' (110). Back enabled, Next disabled and Finish hidden give "Bn".
            if (!push->isHidden())
                shown += push->isEnabled() ? letter : static_cast<char>(letter + ('a' - 'A'));
        }
        return shown;
    }
    // Searches by type, since the page's place depends on the Use keys. The result is null when
    // the agreement takes no part, so callers must build with Use2=1 before they dereference it.
    TfrmLicense* license() const
    {
        for (TfrmWizardBase* page : container->Pages()) {
            if (auto* found = dynamic_cast<TfrmLicense*>(page))
                return found;
        }
        return nullptr;
    }
    // Holds only when page 1 takes part, because it looks at the first page alone. Another first
    // page gives null, and an empty page list must not reach front().
    TfrmWelcome* welcome() const { return dynamic_cast<TfrmWelcome*>(container->Pages().front()); }

    TempFolder folder;
    // build() hands this to the container, so a test that wants another name has to set it before
    // the call. The name given to the resource file stays the same.
    std::string appName = "Sondel";
    std::unique_ptr<TScrambeledMemIniFile> ini;
    TLanguageManager manager;
    std::unique_ptr<TfrmContainter> container;
    std::unique_ptr<QSignalSpy> finished;
};

const std::string kEnglish = section("English", "en");

} // namespace

TEST_F(SetupWizardTest, PagesTakePartAsTheResourceFileSaysWithTheButtonsOfEachState)
{
    // Needed before build(), since an agreement page throws when the text for its language cannot
    // be opened.
    writeBytes(folder.file("EULA_English.txt"), "terms");
    const struct {
        const char* use;
        std::vector<int> kinds;
        // The buttons on each page in turn, going forward; "A" marks where the agreement is accepted.
        std::vector<std::string> steps;
    } cases[] = {
        {"Use1=1\nUse2=1\nUse3=1\n", {1, 2, 3}, {"N", "Bn", "A", "BN", "BF"}},
        {"Use1=0\nUse2=1\nUse3=1\n", {2, 3}, {"n", "A", "N", "BF"}},
        {"Use2=1\n", {2}, {"f", "A", "F"}},
        {"Use1=1\nUse3=1\n", {1, 3}, {"N", "BF"}},
        {"Use1=1\n", {1}, {"F"}},
    };
    for (const auto& c : cases) {
        build(c.use, kEnglish);
        // A Use key that is absent counts like one set to 0: "Use2=1" alone gives just the
        // agreement page.
        EXPECT_EQ(pageKinds(), c.kinds) << c.use;
        EXPECT_EQ(finished->count(), 0) << c.use;
        for (std::size_t step = 0; step < c.steps.size(); ++step) {
            if (c.steps[step] == "A") {
                license()->rbAccept->click();
                continue;
            }
            EXPECT_EQ(buttons(), c.steps[step]) << c.use << " step " << step;
            // Next is not clicked ahead of an "A", as it stays disabled until acceptance. In the
            // first case "N" is checked and Next clicked, "Bn" is checked without a click, "A"
            // accepts, "BN" is checked and Next clicked, and "BF" ends the walk.
            if (step + 1 < c.steps.size() && c.steps[step + 1] != "A")
                container->btNext->click();
        }
    }
}

TEST_F(SetupWizardTest, TheTitleAndTheButtonPlacesFollowThePageOnShow)
{
    writeBytes(folder.file("EULA_English.txt"), "terms");
    build("Use1=0\nUse2=1\nUse3=1\n", kEnglish);
    EXPECT_EQ(container->lTopString->text(), QStringLiteral("en agreement")) << "read from kind 2 from the start";
    const int cancel = container->btCancel->x();
    EXPECT_EQ(cancel, 277);
    // Buttons are 75 wide with gaps of 8, so Next stands at 277 - 83 = 194. On the last page
    // Finish takes that same place, and Back stands at 194 - 83 = 111.
    EXPECT_EQ(container->btNext->x(), cancel - 75 - 8);
    // Without acceptance Next is disabled, and click() on a disabled button does nothing.
    license()->rbAccept->click();
    container->btNext->click();
    EXPECT_EQ(container->lTopString->text(), QStringLiteral("en finish"));
    EXPECT_EQ(container->btFinish->x(), cancel - 75 - 8);
    EXPECT_EQ(container->btBack->x(), container->btFinish->x() - 75 - 8);
    EXPECT_EQ(container->btNext->text(), QStringLiteral("en next"));
    EXPECT_EQ(container->btBack->text(), QStringLiteral("Back")) << "a missing key gives the default caption";
}

TEST_F(SetupWizardTest, NoPageAnnouncesFinishAtOnce)
{
    build("", kEnglish);
    EXPECT_TRUE(container->Pages().empty());
    EXPECT_EQ(finished->count(), 1);
}

TEST_F(SetupWizardTest, AcceptanceStaysWhenLeavingTheAgreementAndComingBack)
{
    writeBytes(folder.file("EULA_English.txt"), "terms");
    writeBytes(folder.file("EULA_German.txt"), "Bedingungen");
    build("Use1=1\nUse2=1\nUse3=1\n", kEnglish + section("German", "de"));
    container->btNext->click();
    license()->rbAccept->click();
    container->btBack->click();
    container->btNext->click();
    // Next being enabled right after the return shows that the earlier acceptance still counts,
    // with no second click on the radio button.
    EXPECT_EQ(buttons(), "BN");
    container->SetLanguage(LanguageNameToId("German"));
    EXPECT_TRUE(license()->rbAccept->isChecked()) << "a change of language keeps the choice";
    license()->rbDoNotAccept->click();
    EXPECT_EQ(buttons(), "Bn");
}

TEST_F(SetupWizardTest, TheLanguageChoiceOffersEveryLanguageButNeutral)
{
    const std::string neutral = section("Neutral", "xx");
    const struct {
        const char* what;
        std::string languages;
        const char* start;
        QStringList offered; // empty: the choice and its prompt are hidden
        // The index counts only the offered entries, so German is 1. Neutral is not among them,
        // and starting in it selects nothing, which Qt reports as -1. The value is not compared in
        // the row where the choice is hidden.
        int selected;
    } cases[] = {
        {"one language and Neutral", kEnglish + neutral, "English", {}, -1},
        {"starting in Neutral", kEnglish + section("German", "de") + neutral, "Neutral", {"English", "German"}, -1},
        {"starting in German", kEnglish + section("German", "de") + neutral, "German", {"English", "German"}, 1},
    };
    for (const auto& c : cases) {
        build("Use1=1\n", c.languages, c.start);
        QComboBox* choice = welcome()->cbLanguage;
        QStringList entries;
        for (int i = 0; i < choice->count(); ++i)
            entries << choice->itemText(i);
        if (c.offered.isEmpty()) {
            EXPECT_TRUE(choice->isHidden()) << c.what;
            EXPECT_TRUE(welcome()->lWelcome4->isHidden()) << c.what;
        } else {
            EXPECT_FALSE(choice->isHidden()) << c.what;
            EXPECT_EQ(entries, c.offered) << c.what;
            EXPECT_EQ(choice->currentIndex(), c.selected) << c.what;
        }
    }
}

TEST_F(SetupWizardTest, ALanguageWithoutItsOwnAgreementGetsACopyOfTheNeutralOne)
{
    writeBytes(folder.file("EULA_English.txt"), "English terms of %APPNAME% by %companyname%");
    writeBytes(folder.file("EULA_Neutral.txt"), "neutral terms of %appname%");
    // The name contains a placeholder itself. Searching the inserted text again would replace it
    // once more, so the expected text keeps "%AppName%" as it stands.
    appName = "Sondel %AppName%";
    build("Use1=1\nUse2=1\n", kEnglish + section("German", "de"));
    EXPECT_EQ(license()->RichEdit1->toPlainText(), QStringLiteral("English terms of Sondel %AppName% by Corvane"))
        << "placeholders in any case; an inserted name is not searched again";

    QSignalSpy languageChanged(container.get(), &TfrmContainter::OnLanguageChange);
    QComboBox* choice = welcome()->cbLanguage;
    // Emitted by hand because QComboBox sends activated only for a choice by the user, not when
    // the index is set from code.
    emit choice->activated(choice->findText(QStringLiteral("German")));
    ASSERT_EQ(languageChanged.count(), 1);
    EXPECT_EQ(manager.CurrentLanguage(), LanguageNameToId("German"));
    container->SetLanguage(manager.CurrentLanguage()); // what the setup window does on the change
    container->btNext->click();
    EXPECT_EQ(license()->RichEdit1->toPlainText(), QStringLiteral("neutral terms of Sondel %AppName%"));
    // The copy keeps the raw placeholder: names are filled in for display and are not written to
    // the file.
    EXPECT_EQ(readBytes(folder.file("EULA_German.txt")), "neutral terms of %appname%");
    EXPECT_EQ(container->lTopString->text(), QStringLiteral("de agreement"));

    // An existing copy is never overwritten.
    writeBytes(folder.file("EULA_German.txt"), "German terms");
    // The language is already German here. Setting it again still reads the file anew, which is
    // how the changed text gets into the box.
    container->SetLanguage(manager.CurrentLanguage());
    EXPECT_EQ(license()->RichEdit1->toPlainText(), QStringLiteral("German terms"));
}

TEST_F(SetupWizardTest, ARichTextAgreementKeepsItsMarks)
{
    writeBytes(folder.file("EULA_English.txt"), "{\\rtf1\\ansi {\\b Terms} of %appname%\\par\\i sp\\'e4t\\par}");
    build("Use2=1\n", kEnglish);
    QTextDocument* text = license()->RichEdit1->document();
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Terms of Sondel\nsp\u00e4t"));
    QTextCursor at(text);
    // charFormat() describes the character before the cursor. Position 1 looks at the bold "T",
    // position 8 at the "f" of "of" behind the closed bold group, and the end position at the
    // italic "t".
    at.setPosition(1);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    at.setPosition(8);
    EXPECT_NE(at.charFormat().fontWeight(), QFont::Bold);
    at.setPosition(text->toPlainText().size());
    EXPECT_TRUE(at.charFormat().fontItalic());
}

TEST_F(SetupWizardTest, TheAgreementWrapsAtTheWidthOfItsBox)
{
    std::string paragraph;
    for (int word = 0; word < 120; ++word)
        paragraph += "agreement" + std::to_string(word) + " ";
    // Has no space to wrap at, so it fits the box only if lines may also break inside a word.
    const std::string unbroken(400, 'w');
    const struct {
        const char* kind;
        std::string text;
    } cases[] = {
        {"plain", paragraph + "\n" + unbroken + "\nend"},
        {"rich", "{\\rtf1\\ansi {\\b " + paragraph + "}\\par " + unbroken + "\\par end\\par}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        writeBytes(folder.file("EULA_English.txt"), c.text);
        build("Use2=1\n", kEnglish);
        container->resize(547, 356);
        // Lets the resize and the layout that follows from it take effect before any width is
        // read.
        QApplication::processEvents();
        QTextEdit* box = license()->RichEdit1;
        const int boxWidth = box->viewport()->width();
        ASSERT_GT(boxWidth, 100);
        QTextDocument* text = box->document();
        int lines = 0;
        for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
            QTextLayout* layout = block.layout();
            // Each block is a paragraph and its layout holds the wrapped lines. naturalTextWidth()
            // is the width the text really takes up, so a line running past the box shows here
            // even if its nominal width is right.
            for (int i = 0; i < layout->lineCount(); ++i, ++lines)
                EXPECT_LE(layout->lineAt(i).naturalTextWidth(), boxWidth) << block.text().left(20).toStdString();
        }
        EXPECT_GT(lines, 6) << "the long paragraph and the long word take several lines each";
        EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0) << "nothing to scroll to at the right";
    }
}

TEST_F(SetupWizardTest, TheWelcomeLabelsAreThePageWidthLessEight)
{
    build("Use1=1\n", "[English]\n1.String1=Welcome to the Sondel setup, that installs Sondel on your computer.\n"
                      "1.String2=Click Next to go on.\n1.String3=WARNING: protected by law.\n");
    container->resize(547, 356);
    QApplication::processEvents();
    TfrmWelcome* page = welcome();
    page->SetLanguage(manager.CurrentLanguage());
    int top = 6;
    for (QLabel* label : {page->lWelcome1, page->lWelcome2, page->lWelcome3}) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_EQ(label->width(), page->width() - 8);
        EXPECT_EQ(label->x(), 8);
        EXPECT_EQ(label->y(), top);
        // QRect::bottom() is the last row inside the label, hence the 1 before the gap of 8. A
        // label at 6 with a height of 26 has its bottom at 31, so the next one starts at 40.
        top = label->geometry().bottom() + 1 + 8;
    }
}

TEST_F(SetupWizardTest, AMissingAgreementTextIsTheFileOpenError)
{
    build("Use1=1\n", kEnglish);
    auto* page = new TfrmLicense(nullptr);
    // The page has no parent widget to delete it, so the test owns it.
    std::unique_ptr<TfrmLicense> owned(page);
    page->IniFile = ini.get();
    page->SourceFolder = folder.path().string();
    try {
        // The agreement is opened in this call, so the resource file and the folder have to be set
        // on the page first.
        page->SetLanguage(LanguageNameToId("English"));
        ADD_FAILURE() << "no error for a missing agreement";
    } catch (const SetupError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open file \"" + folder.file("EULA_English.txt") + "\". No such file or directory");
    }
}

TEST_F(SetupWizardTest, StyleZeroHidesTheTitleBand)
{
    writeBytes(folder.file("EULA_English.txt"), "terms");
    build("Use1=1\n", kEnglish);
    container->SetStyle(0);
    EXPECT_TRUE(container->TopPanel->isHidden());
    container->SetStyle(0x102);
    // Only the low byte of the style is kept: 0x102 gives 2. The band is still hidden from style 0
    // at this point, and style 1 brings it back.
    EXPECT_EQ(container->Style(), 2);
    EXPECT_TRUE(container->TopPanel->isHidden()) << "other values leave the band as it is";
    container->SetStyle(1);
    EXPECT_FALSE(container->TopPanel->isHidden());
}
