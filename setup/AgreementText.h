#pragma once

#include <string>

class QObject;
class QTextDocument;

// The agreement as the agreement box shows it: the file's rich text where it is rich text, its
// plain text otherwise, with "%CompanyName%" and "%AppName%" (any case) replaced.
class AgreementText {
public:
    // A new document owned by `parent`.
    QTextDocument* document(QObject* parent) const;

    std::string plainText;
    std::string html; // empty: plain text
};

// Throws SetupError with the file's open error when the file cannot be read.
AgreementText loadAgreementText(const std::string& fileName, const std::string& companyName,
                                const std::string& appName);
