#pragma once

#include <string>

class QObject;
class QTextDocument;

// The agreement as the agreement box shows it: the file's rich text where it reads as rich text,
// its plain text otherwise, with "%CompanyName%" and "%AppName%" (any case) replaced. A new
// document owned by `parent`. Throws SetupError with the file's open error when the file cannot
// be read.
QTextDocument* loadAgreementDocument(const std::string& fileName, const std::string& companyName,
                                     const std::string& appName, QObject* parent);
