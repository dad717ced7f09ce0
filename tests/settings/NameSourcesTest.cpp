/*
 * Checks that the bytes taken from a local file's URL, once decoded, give the same name as the
 * native form of its path.
 */
#include "FileNames.h"
#include "NameSources.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

#ifdef Q_OS_WIN
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

TEST(NameSources, DroppedFileIsNamedAsTheSystemWritesIt)
{
    const QString path = kWindows ? QStringLiteral("C:/тексты/Résumé 東京.txt") : QStringLiteral("/тексты/Résumé 東京.txt");
    EXPECT_EQ(kadrix::NameFromBytes(kadrix::LocalFileBytes(QUrl::fromLocalFile(path))), kadrix::NativeName(path));
    // A URL that is not a local file gives no bytes.
    EXPECT_TRUE(kadrix::LocalFileBytes(QUrl(QStringLiteral("https://example.org/a.txt"))).isEmpty());
}

} // namespace
