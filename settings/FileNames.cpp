#include "FileNames.h"

#include "Charset.h"

#include <QLocale>

namespace kadrix {
namespace {

bool IsRawByte(QChar c)
{
    return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF;
}

} // namespace

QString DecodeKeepingBytes(const QByteArray& bytes)
{
    const std::string_view view(bytes.constData(), std::size_t(bytes.size()));
    QString text;
    qsizetype run = 0; // start of the UTF-8 not yet added
    for (qsizetype i = 0; i < bytes.size();) {
        if (const qsizetype length = qsizetype(Utf8CharLength(view, std::size_t(i)))) {
            i += length;
            continue;
        }
        text += QString::fromUtf8(bytes.mid(run, i - run));
        text += QChar(char16_t(0xDC00 + static_cast<unsigned char>(bytes[i])));
        run = ++i;
    }
    return text + QString::fromUtf8(bytes.mid(run));
}

QByteArray EncodeKeepingBytes(const QString& text)
{
    if (!HasRawBytes(text))
        return text.toUtf8();
    QByteArray bytes;
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsRawByte(text[i]) && !(i > 0 && text[i - 1].isHighSurrogate())) {
            bytes += text.mid(run, i - run).toUtf8();
            bytes += char(text[i].unicode() - 0xDC00);
            run = i + 1;
        }
    }
    return bytes + text.mid(run).toUtf8();
}

QString ShownText(const QByteArray& bytes)
{
    return ShownName(DecodeKeepingBytes(bytes));
}

bool HasRawBytes(const QString& name)
{
    for (qsizetype i = 0; i < name.size(); ++i)
        if (IsRawByte(name[i]) && !(i > 0 && name[i - 1].isHighSurrogate()))
            return true;
    return false;
}

QString ShownName(const QString& name)
{
    if (!HasRawBytes(name))
        return name;
    QString shown;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (IsRawByte(name[i]) && !(i > 0 && name[i - 1].isHighSurrogate()))
            shown += QString::fromStdString(AnsiToUtf8(std::string(1, char(name[i].unicode() - 0xDC00))));
        else
            shown += name[i];
    }
    return shown;
}

bool SameFileName(const QString& a, const QString& b, NameCase rule)
{
    if (rule == NameCase::Exact)
        return a == b;
    // Letter case aside, under the rules of the user's locale.
    const QLocale locale;
    return locale.toLower(a) == locale.toLower(b);
}

} // namespace kadrix
