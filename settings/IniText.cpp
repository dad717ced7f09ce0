#include "IniText.h"

#include <QByteArrayView>

namespace kadrix {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The next logical line from pos, as the format splits the file: a line ends
// at CR or LF outside quotes unless a backslash escapes it, and a ";" outside
// quotes starts a comment that runs to the end of the line. Empty at the end.
QByteArrayView NextLine(QByteArrayView data, qsizetype& pos)
{
    for (;;) {
        while (pos < data.size() && IsBlank(data[pos]))
            ++pos;
        if (pos < data.size() && data[pos] == ';') {
            while (pos < data.size() && data[pos] != '\n' && data[pos] != '\r')
                ++pos;
            continue;
        }
        break;
    }
    const qsizetype start = pos;
    bool quoted = false;
    while (pos < data.size()) {
        const char c = data[pos++];
        if (c == '\\') {
            if (pos >= data.size())
                break;
            const char escaped = data[pos++];
            // CR LF and LF CR after a backslash count as one line end.
            if (pos < data.size() && ((escaped == '\n' && data[pos] == '\r') || (escaped == '\r' && data[pos] == '\n')))
                ++pos;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r' || c == ';')) {
            --pos;
            break;
        }
    }
    return data.sliced(start, pos - start);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A section or key name as the format writes it: "%XX" and "%UXXXX" stand for
// characters, a backslash for "/".
QString UnescapedName(QByteArrayView escaped)
{
    const QString text = QString::fromUtf8(escaped);
    QString name;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == u'\\') {
            name += u'/';
            ++i;
            continue;
        }
        if (text[i] == u'%' && i + 1 < text.size()) {
            const qsizetype first = text[i + 1] == u'U' ? i + 2 : i + 1;
            const qsizetype digits = first == i + 2 ? 4 : 2;
            bool ok = false;
            const ushort code = first + digits <= text.size() ? text.mid(first, digits).toUShort(&ok, 16) : 0;
            if (ok) {
                name += QChar(code);
                i = first + digits;
                continue;
            }
        }
        name += text[i++];
    }
    return name;
}

// The value's text by the format's rules for one text, except that a comma
// is a character like any other.
QString UnescapedValue(QByteArrayView raw)
{
    QString text;
    QByteArray run; // UTF-8 bytes not yet added to text
    const auto flush = [&] {
        text += QString::fromUtf8(run);
        run.clear();
    };
    qsizetype keepFrom = 0; // blanks before an escape stay
    bool anyQuote = false;
    qsizetype i = 0;
    while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t'))
        ++i;
    while (i < raw.size()) {
        const char c = raw[i++];
        if (c == '"') {
            anyQuote = true;
            continue;
        }
        if (c != '\\') {
            run += c;
            continue;
        }
        if (i >= raw.size())
            break;
        const char e = raw[i++];
        static const char codes[] = "a\ab\bf\fn\nr\rt\tv\v\"\"?\?''\\\\";
        const char* code = nullptr;
        for (int k = 0; codes[k] && !code; k += 2)
            if (e == codes[k])
                code = &codes[k + 1];
        if (code) {
            run += *code;
        } else if (e == 'x' || (e >= '0' && e <= '7')) {
            const int base = e == 'x' ? 16 : 8;
            char16_t value = e == 'x' ? 0 : char16_t(e - '0');
            bool any = e != 'x';
            for (int d; i < raw.size() && (d = HexDigit(raw[i])) >= 0 && d < base; ++i) {
                value = char16_t(value * base + d);
                any = true;
            }
            flush();
            if (any)
                text += QChar(value);
        } else if (e == '\n' || e == '\r') {
            if (i < raw.size() && (raw[i] == '\n' || raw[i] == '\r') && raw[i] != e)
                ++i;
        }
        flush();
        keepFrom = text.size();
    }
    flush();
    if (!anyQuote) {
        qsizetype end = text.size();
        while (end > keepFrom && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
            --end;
        text.truncate(end);
    }
    return text;
}

} // namespace

std::optional<QString> IniValueText(const QByteArray& file, const QString& section, const QString& name)
{
    QByteArrayView data(file);
    if (data.startsWith("\xef\xbb\xbf"))
        data = data.sliced(3);
    std::optional<QString> found;
    QString current;
    qsizetype pos = 0;
    for (QByteArrayView line = NextLine(data, pos); !line.isEmpty(); line = NextLine(data, pos)) {
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            const QByteArrayView header = line.sliced(1, (close < 0 ? line.size() : close) - 1).trimmed();
            current = UnescapedName(header);
            continue;
        }
        // An "=" inside quotes is part of the key or value.
        qsizetype equals = -1;
        bool quoted = false;
        for (qsizetype i = 0; i < line.size() && equals < 0; ++i) {
            if (line[i] == '\\')
                ++i;
            else if (line[i] == '"')
                quoted = !quoted;
            else if (line[i] == '=' && !quoted)
                equals = i;
        }
        if (equals < 0 || current != section || UnescapedName(line.first(equals).trimmed()) != name)
            continue;
        found = UnescapedValue(line.sliced(equals + 1));
    }
    return found;
}

} // namespace kadrix
