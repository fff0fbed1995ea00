#include "setup/AgreementText.h"

#include "setup/AsciiCase.h"
#include "setup/SetupError.h"

#include <QTextDocument>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

QTextDocument* AgreementText::document(QObject* parent) const
{
    auto* document = new QTextDocument(parent);
    if (html.empty())
        document->setPlainText(QString::fromStdString(plainText));
    else
        document->setHtml(QString::fromStdString(html));
    return document;
}

AgreementText loadAgreementText(const std::string& fileName, const std::string& companyName,
                                const std::string& appName)
{
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        throw SetupError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    std::ostringstream bytes;
    bytes << file.rdbuf();
    AgreementText agreement;
    agreement.plainText =
        replaceIgnoringCase(replaceIgnoringCase(bytes.str(), "%CompanyName%", companyName), "%AppName%", appName);
    return agreement;
}
