#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace kadrix::test {

// GIO reads the desktop's application settings once per process: a case
// that needs settings of its own runs alone in a child process of its test
// program, which RunInChild starts on that one case (a Qt Test function,
// with its data row after a colon).
inline bool InChild()
{
    return qEnvironmentVariableIsSet("KADRIX_TEST_CHILD");
}

inline int RunInChild(const QString& testCase)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KADRIX_TEST_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {testCase});
    if (!child.waitForFinished(60000))
        return -1;
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

} // namespace kadrix::test
