#include "TextForms.h"

#include <limits>

namespace kadrix {

QString TrimText(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

std::optional<qint64> ParseInteger(const QString& text)
{
    QString digits = text;
    bool negative = false;
    if (digits.startsWith(u'-') || digits.startsWith(u'+')) {
        negative = digits.startsWith(u'-');
        digits.remove(0, 1);
    }
    int base = 10;
    if (digits.startsWith(u'$')) {
        base = 16;
        digits.remove(0, 1);
    } else if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        digits.remove(0, 2);
    }
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    for (QChar c : digits)
        if (!(c.isDigit() || (base == 16 && QStringLiteral("abcdefABCDEF").contains(c))) || c.unicode() > 127)
            return std::nullopt;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<int> ParseInt32(const QString& text)
{
    const auto value = ParseInteger(text);
    if (!value || *value < std::numeric_limits<qint32>::min() || *value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

int IntegerOrZero(const QString& text)
{
    return ParseInt32(text).value_or(0);
}

std::optional<QString> MatchName(const QString& text, const QStringList& names)
{
    for (const QString& name : names)
        if (text.compare(name, Qt::CaseInsensitive) == 0)
            return name;
    return std::nullopt;
}

QString SetText(const QStringList& present, const QStringList& names)
{
    QStringList ordered;
    for (const QString& name : names)
        if (present.contains(name))
            ordered << name;
    return QLatin1Char('[') + ordered.join(QLatin1Char(',')) + QLatin1Char(']');
}

QStringList SplitWords(const QString& text, bool (*isSeparator)(QChar))
{
    QStringList words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool separator = i == text.size() || isSeparator(text[i]);
        if (separator && start >= 0) {
            words << text.mid(start, i - start);
            start = -1;
        } else if (!separator && start < 0) {
            start = i;
        }
    }
    return words;
}

QStringList ParseSet(const QString& text, const QStringList& names)
{
    const auto separator = [](QChar c) { return c.isSpace() || c == u',' || c == u'[' || c == u']'; };
    QStringList named;
    for (const QString& word : SplitWords(text, separator))
        if (const auto name = MatchName(word, names))
            named << *name;
    QStringList ordered;
    for (const QString& name : names)
        if (named.contains(name))
            ordered << name;
    return ordered;
}

} // namespace kadrix
