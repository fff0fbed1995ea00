#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// The column texts of one list row in a single string: the number of columns, then where each
// column's text ends (32 bits, two characters each), then the texts one after another. A list of
// tens of thousands of rows holds one string a row rather than a string and a variant a cell.
class PackedRowTexts {
public:
    explicit PackedRowTexts(const QStringList& texts) { pack(texts); }

    // Texts of bytes, each byte widened to one character (Latin-1) straight into the packed
    // string, so a long text read from a file is not held a second time on its way.
    static PackedRowTexts fromBytes(const std::vector<std::string>& texts)
    {
        PackedRowTexts row;
        qsizetype length = 0;
        for (const std::string& text : texts)
            length += static_cast<qsizetype>(text.size());
        row.packed_.reserve(1 + 2 * static_cast<qsizetype>(texts.size()) + length);
        row.packHeader(texts.size(),
                       [&texts](std::size_t column) { return static_cast<qsizetype>(texts[column].size()); });
        for (const std::string& text : texts)
            row.packed_.append(QLatin1String(text.data(), static_cast<qsizetype>(text.size())));
        return row;
    }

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

    // At most the first `most` characters of `column`, which is all a view can show of a text
    // however wide it is; taken without copying the rest of a long text.
    QString textStart(int column, qsizetype most) const
    {
        if (column < 0 || column >= count())
            return {};
        const qsizetype begin = column == 0 ? 0 : end(column - 1);
        return packed_.mid(textsStart() + begin, std::min(end(column) - begin, most));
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

    PackedRowTexts() = default;

    // The count and where each text ends; `size` gives each text's length.
    template <typename Size>
    void packHeader(std::size_t columns, Size size)
    {
        packed_ += QChar(static_cast<char16_t>(columns));
        qsizetype end = 0;
        for (std::size_t column = 0; column < columns; ++column) {
            end += size(column);
            const auto bits = static_cast<std::uint32_t>(end);
            packed_ += QChar(static_cast<char16_t>(bits & 0xFFFFu));
            packed_ += QChar(static_cast<char16_t>(bits >> 16));
        }
    }

    void pack(const QStringList& texts)
    {
        qsizetype length = 0;
        for (const QString& text : texts)
            length += text.size();
        packed_ = QString();
        packed_.reserve(1 + 2 * texts.size() + length);
        packHeader(static_cast<std::size_t>(texts.size()),
                   [&texts](std::size_t column) { return texts[static_cast<qsizetype>(column)].size(); });
        for (const QString& text : texts)
            packed_ += text;
        packed_.squeeze();
    }

    QString packed_;
};
