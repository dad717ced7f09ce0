#include "Application.h"
#include "DeferredIconStyle.h"

#include <QFile>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

QImage Drawn(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The image-format plugins this process has loaded, as the system lists its
// mappings.
QStringList LoadedImagePlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read /proc/self/maps")};
    QStringList plugins;
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.contains("/imageformats/") && !plugins.contains(QString::fromUtf8(line.mid(line.lastIndexOf('/') + 1))))
            plugins << QString::fromUtf8(line.mid(line.lastIndexOf('/') + 1));
    return plugins;
}

} // namespace

class DeferredIconStyleTest : public QObject {
    Q_OBJECT

private slots:
    // First: no other test may have read an image yet.
    void menuBarLoadsNoImagePlugin()
    {
#ifndef Q_OS_LINUX
        QSKIP("reads the process's mappings from /proc");
#endif
        const QStringList before = LoadedImagePlugins();
        QVERIFY2(before.isEmpty(), qPrintable(before.join(u' ')));
        QMenuBar bar;
        bar.addMenu(QStringLiteral("&Файл"))->addAction(QStringLiteral("&Открыть ..."));
        const QStringList after = LoadedImagePlugins();
        QVERIFY2(after.isEmpty(), qPrintable(after.join(u' ')));
    }

    void styleChosenOnTheCommandLineIsKept()
    {
        auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
        QVERIFY(proxy);
        QCOMPARE(proxy->baseStyle()->name(), QStringLiteral("windows"));
    }

    // Each icon looks as the style itself draws it: the two of the
    // extension button once drawn, every other one at once.
    void iconsAreTheStylesOwn_data()
    {
        QTest::addColumn<int>("icon");
        QTest::newRow("horizontal extension") << int(QStyle::SP_ToolBarHorizontalExtensionButton);
        QTest::newRow("vertical extension") << int(QStyle::SP_ToolBarVerticalExtensionButton);
        QTest::newRow("warning") << int(QStyle::SP_MessageBoxWarning);
        QTest::newRow("open") << int(QStyle::SP_DialogOpenButton);
    }
    void iconsAreTheStylesOwn()
    {
        QFETCH(int, icon);
        const auto which = QStyle::StandardPixmap(icon);
        const std::unique_ptr<QStyle> own(QStyleFactory::create(QStringLiteral("windows")));
        const QIcon expected = own->standardIcon(which);
        const QIcon shown = QApplication::style()->standardIcon(which);
        QVERIFY(!expected.isNull());
        QVERIFY(!shown.isNull());
        QCOMPARE(shown.availableSizes(), expected.availableSizes());
        QCOMPARE(Drawn(shown), Drawn(expected));
        QCOMPARE(Drawn(QIcon(shown)), Drawn(expected)); // a copy draws the same
    }

    // An icon asked for before the style goes draws nothing afterwards,
    // instead of reading a style that is no more.
    void iconOutlivingItsStyleIsEmpty()
    {
        QIcon icon;
        {
            kadrix::DeferredIconStyle style(QStringLiteral("fusion"));
            icon = style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
        }
        QVERIFY(icon.isNull());
        QVERIFY(Drawn(icon).isNull());
    }
};

int main(int argc, char** argv)
{
    // As a user would choose a style of their own.
    std::vector<char*> args(argv, argv + argc);
    char style[] = "-style";
    char windows[] = "windows";
    args.insert(args.begin() + 1, {style, windows});
    int count = int(args.size());
    args.push_back(nullptr);
    kadrix::Application app(count, args.data());
    DeferredIconStyleTest tests;
    return QTest::qExec(&tests, count, args.data());
}

#include "DeferredIconStyleTest.moc"
