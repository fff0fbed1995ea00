#include "common/text/qt/QtText.h"

std::string narrowToLowBytes(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar unit : text)
        bytes.push_back(static_cast<char>(unit.unicode() & 0xFF));
    return bytes;
}

QString widenBytes(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
