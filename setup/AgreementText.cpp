#include "setup/AgreementText.h"

#include "setup/RichText.h"
#include "setup/SetupError.h"

#include <QTextCursor>
#include <QTextDocument>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

QTextDocument* loadAgreementDocument(const std::string& fileName, const std::string& companyName,
                                     const std::string& appName, QObject* parent)
{
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        throw FileOpenError(fileName, errno);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    const TRichTextDocument agreement = AgreementDocument(bytes.str(), companyName, appName);

    auto* document = new QTextDocument(parent);
    QTextCursor cursor(document);
    bool firstParagraph = true;
    for (const TRichTextParagraph& paragraph : agreement.Paragraphs) {
        if (!firstParagraph)
            cursor.insertBlock();
        firstParagraph = false;
        for (const TRichTextRun& run : paragraph.Runs) {
            QTextCharFormat format;
            format.setFontWeight(run.Bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(run.Italic);
            cursor.insertText(QString::fromStdString(run.Text), format);
        }
    }
    return document;
}
