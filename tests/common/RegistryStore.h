#pragma once

// The store as the tests write it by hand and look into it, on Windows,
// where it is a registry key: a text in the settings file's format becomes
// the values a user would make with regedit, and the key reads back as such
// a text, so that one test serves both stores.
//
// A value in the text becomes a REG_SZ of what stands after "=" (quotes
// around the whole value removed), except for the marks that make the other
// types a registry value can have: @Dword(n), @Qword(n), @MultiSz(a|b|...),
// @Binary(hex digits), @None(hex digits), @ExpandSz(text) and @EmptyDword().

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <windows.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace kadrix::test::registry {

// "\HKEY_CURRENT_USER\Software\Orvanta\Kadrix" (QSettings' file name of a
// registry store) without the root, as the registry calls take it.
inline std::wstring SubKeyOf(const QString& storePath)
{
    QString path = storePath;
    while (path.startsWith(QLatin1Char('\\')))
        path.remove(0, 1);
    const qsizetype slash = path.indexOf(QLatin1Char('\\'));
    return slash < 0 ? std::wstring() : path.mid(slash + 1).toStdWString();
}

inline bool Remove(const QString& storePath)
{
    const LSTATUS status = ::RegDeleteTreeW(HKEY_CURRENT_USER, SubKeyOf(storePath).c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

inline bool SetValue(HKEY key, const QString& name, DWORD type, const QByteArray& data)
{
    const std::wstring wide = name.toStdWString();
    return ::RegSetValueExW(key, wide.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.constData()),
                            static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

inline QByteArray Utf16(const QString& text, bool closingZero = true)
{
    QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    if (closingZero)
        bytes.append(2, '\0');
    return bytes;
}

inline bool WriteValue(HKEY key, const QString& name, QString value)
{
    const auto mark = [&](const char* prefix, QString* inner) {
        const QString start = QLatin1String(prefix) + QLatin1Char('(');
        if (!value.startsWith(start) || !value.endsWith(QLatin1Char(')')))
            return false;
        *inner = value.mid(start.size(), value.size() - start.size() - 1);
        return true;
    };
    QString inner;
    if (mark("@Dword", &inner)) {
        const auto number = static_cast<std::uint32_t>(inner.toLongLong());
        return SetValue(key, name, REG_DWORD, QByteArray(reinterpret_cast<const char*>(&number), sizeof number));
    }
    if (mark("@Qword", &inner)) {
        const auto number = static_cast<std::uint64_t>(inner.toLongLong());
        return SetValue(key, name, REG_QWORD, QByteArray(reinterpret_cast<const char*>(&number), sizeof number));
    }
    if (mark("@MultiSz", &inner)) {
        QByteArray data;
        for (const QString& part : inner.split(QLatin1Char('|')))
            data += Utf16(part);
        return SetValue(key, name, REG_MULTI_SZ, data + QByteArray(2, '\0'));
    }
    if (mark("@Binary", &inner))
        return SetValue(key, name, REG_BINARY, QByteArray::fromHex(inner.toLatin1()));
    if (mark("@None", &inner))
        return SetValue(key, name, REG_NONE, QByteArray::fromHex(inner.toLatin1()));
    if (mark("@ExpandSz", &inner))
        return SetValue(key, name, REG_EXPAND_SZ, Utf16(inner));
    if (mark("@EmptyDword", &inner))
        return SetValue(key, name, REG_DWORD, QByteArray());
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return SetValue(key, name, REG_SZ, Utf16(value));
}

inline bool Write(const QString& storePath, const QByteArray& text)
{
    if (!Remove(storePath))
        return false;
    const std::wstring root = SubKeyOf(storePath);
    HKEY section = nullptr;
    bool ok = true;
    const auto open = [&](const QString& name) {
        if (section)
            ::RegCloseKey(section);
        section = nullptr;
        const std::wstring path = name.isEmpty() ? root : root + L"\\" + name.toStdWString();
        return ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &section,
                                 nullptr) == ERROR_SUCCESS;
    };
    ok = open(QString());
    for (const QString& rawLine : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            ok = open(line.mid(1, line.size() - 2)) && ok;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0 || !section) {
            ok = false;
            continue;
        }
        // The file's format writes "(" in a name as %28, and so on.
        const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(line.left(equals).trimmed().toUtf8()));
        ok = WriteValue(section, name, line.mid(equals + 1).trimmed()) && ok;
    }
    if (section)
        ::RegCloseKey(section);
    return ok;
}

// The key and its subkeys as text: "[subkey]" lines, then "name=TYPE:data"
// lines, each sorted, data in hex but for text types.
inline void Dump(HKEY key, const QString& name, QList<QPair<QString, QStringList>>* out)
{
    QStringList values;
    for (DWORD i = 0;; ++i) {
        wchar_t valueName[16384];
        DWORD nameLength = 16384, type = 0, size = 0;
        if (::RegEnumValueW(key, i, valueName, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        QByteArray data(static_cast<qsizetype>(size), '\0');
        nameLength = 16384;
        ::RegEnumValueW(key, i, valueName, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        QString shown;
        if (type == REG_SZ || type == REG_EXPAND_SZ)
            shown = QStringLiteral("SZ:") + QString::fromUtf16(reinterpret_cast<const char16_t*>(data.constData()),
                                                             data.size() / 2).section(QChar(0), 0, 0);
        else
            shown = QStringLiteral("T%1:").arg(type) + QString::fromLatin1(data.toHex());
        values << QString::fromWCharArray(valueName, static_cast<int>(nameLength)) + QLatin1Char('=') + shown;
    }
    values.sort();
    out->append({name, values});
    QStringList children;
    for (DWORD i = 0;; ++i) {
        wchar_t child[256];
        DWORD length = 256;
        if (::RegEnumKeyExW(key, i, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        children << QString::fromWCharArray(child, static_cast<int>(length));
    }
    children.sort();
    for (const QString& child : children) {
        HKEY sub = nullptr;
        if (::RegOpenKeyExW(key, child.toStdWString().c_str(), 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            Dump(sub, name.isEmpty() ? child : name + QLatin1Char('\\') + child, out);
            ::RegCloseKey(sub);
        }
    }
}

// Empty when the key does not exist, as an absent file reads.
inline QByteArray Read(const QString& storePath)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, SubKeyOf(storePath).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return QByteArray();
    QList<QPair<QString, QStringList>> sections;
    Dump(key, QString(), &sections);
    ::RegCloseKey(key);
    QString text;
    for (const auto& [name, values] : sections) {
        if (!name.isEmpty())
            text += QLatin1Char('[') + name + QStringLiteral("]\n");
        for (const QString& value : values)
            text += value + QLatin1Char('\n');
    }
    return text.toUtf8();
}

} // namespace kadrix::test::registry
