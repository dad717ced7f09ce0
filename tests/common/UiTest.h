#pragma once

#include "StoreFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace kadrix::test {

// Calls action with the first modal widget of type W that shows up, so that
// a test can drive a dialog that exec() is about to run. Gives up after five
// seconds, closing whatever modal widget is up so the test cannot hang; a
// dialog that an action left open (a failed check returns early) is closed
// a little later for the same reason.
template <typename W>
void WhenModal(std::function<void(W*)> action)
{
    auto* timer = new QTimer(qApp);
    auto* waited = new int(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* w = qobject_cast<W*>(modal); w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            delete waited;
            QPointer<QWidget> dialog(w);
            action(w);
            QTimer::singleShot(3000, qApp, [dialog] {
                if (dialog && dialog->isVisible() && dialog == QApplication::activeModalWidget())
                    dialog->close();
            });
        } else if (++*waited > 500) {
            timer->stop();
            timer->deleteLater();
            delete waited;
            if (modal)
                modal->close();
            QFAIL("the expected dialog never showed up");
        }
    });
    timer->start();
}

// Captions of menu items, separators as "-".
inline QStringList Captions(const QList<QAction*>& actions)
{
    QStringList captions;
    for (const QAction* action : actions)
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return captions;
}

// What an error box showed.
struct ErrorBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// Closes the next error box with OK and tells what it showed.
inline std::shared_ptr<ErrorBox> ExpectErrorBox()
{
    auto seen = std::make_shared<ErrorBox>();
    WhenModal<QMessageBox>([seen](QMessageBox* box) {
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        for (QAbstractButton* b : box->buttons())
            seen->buttons << b->text();
        box->button(QMessageBox::Ok)->click();
    });
    return seen;
}

// Runs action and tells how many error boxes it showed, each closed with OK
// as soon as it was up, after whileUp if given.
inline int ErrorBoxesDuring(const std::function<void()>& action, const std::function<void()>& whileUp = {})
{
    int boxes = 0;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&boxes, &whileUp] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            ++boxes;
            QPointer<QMessageBox> up(box);
            if (whileUp)
                whileUp();
            if (up)
                up->button(QMessageBox::Ok)->click();
        }
    });
    watch.start();
    action();
    return boxes;
}

// The folder of the test's own settings.
inline QString& ConfigDir()
{
    static QString dir;
    return dir;
}

// Forgets every stored setting, so that the next window starts as on a
// first run.
inline void ClearSettings()
{
    QDir(ConfigDir()).removeRecursively();
    // On Windows the store is a registry key, which no folder holds.
    RemoveStore(QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvanta"),
                          QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName())
                    .fileName());
}

// Runs the tests of TestClass on the offscreen platform, with the settings
// of a private temporary folder, never the user's.
template <typename TestClass>
int RunUiTests(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    ConfigDir() = home.filePath(QStringLiteral("config"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ConfigDir());
    QApplication app(argc, argv);
    // A dialog that nobody drives (a test failed before it could) would wait
    // for ever: close it and say so.
    QTimer watchdog;
    QPointer<QWidget> lastModal;
    int modalSeconds = 0;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        modalSeconds = modal && modal == lastModal ? modalSeconds + 1 : 0;
        lastModal = modal;
        if (modal && modalSeconds >= 15) {
            qWarning("closing a dialog left open for 15 seconds: %s", modal->metaObject()->className());
            modal->close();
        }
    });
    watchdog.start(1000);
    TestClass tests;
    return QTest::qExec(&tests, argc, argv);
}

} // namespace kadrix::test

#define KADRIX_UI_TEST_MAIN(TestClass)                                                         \
    int main(int argc, char** argv) { return kadrix::test::RunUiTests<TestClass>(argc, argv); }
