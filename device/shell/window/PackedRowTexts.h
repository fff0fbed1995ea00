#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The column texts of one list row in a single string: the number of columns, then where each
// column's text ends (32 bits, two characters each), then the texts one after another. A list of
// tens of thousands of rows holds one string a row rather than a string and a variant a cell.
class PackedRowTexts {
public:
    explicit PackedRowTexts(const QStringList& texts) { pack(texts); }

    int count() const { return packed_.isEmpty() ? 0 : packed_.at(0).unicode(); }

    // The text of `column`; an empty one past the last column.
    QString text(int column) const
    {
        if (column < 0 || column >= count())
            return {};
        const qsizetype begin = column == 0 ? 0 : end(column - 1);
        return packed_.mid(textsStart() + begin, end(column) - begin);
    }

    // Sets the text of `column`, adding empty columns before it where the row has fewer.
    void setText(int column, const QString& text)
    {
        QStringList texts = all();
        while (texts.size() <= column)
            texts << QString();
        texts[column] = text;
        pack(texts);
    }

    QStringList all() const
    {
        QStringList texts;
        for (int column = 0; column < count(); ++column)
            texts << text(column);
        return texts;
    }

private:
    qsizetype textsStart() const { return 1 + 2 * static_cast<qsizetype>(count()); }

    qsizetype end(int column) const
    {
        const qsizetype at = 1 + 2 * static_cast<qsizetype>(column);
        return static_cast<qsizetype>(packed_.at(at).unicode()) | (static_cast<qsizetype>(packed_.at(at + 1).unicode()) << 16);
    }

    void pack(const QStringList& texts)
    {
        const auto columns = static_cast<char16_t>(texts.size());
        qsizetype length = 0;
        for (const QString& text : texts)
            length += text.size();
        QString packed;
        packed.reserve(1 + 2 * texts.size() + length);
        packed += QChar(columns);
        qsizetype end = 0;
        for (const QString& text : texts) {
            end += text.size();
            const auto bits = static_cast<std::uint32_t>(end);
            packed += QChar(static_cast<char16_t>(bits & 0xFFFFu));
            packed += QChar(static_cast<char16_t>(bits >> 16));
        }
        for (const QString& text : texts)
            packed += text;
        packed.squeeze();
        packed_ = std::move(packed);
    }

    QString packed_;
};
