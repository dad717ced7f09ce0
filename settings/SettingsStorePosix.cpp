#include "SettingsStore.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kadrix {
namespace {

// Another Kadrix that saves holds the lock for a moment; one that holds it
// longer than this is stuck, and the save fails rather than wait for it.
constexpr int kLockWaitMs = 1000;
constexpr int kLockPollMs = 20;
// A lock that says nothing of its holder is being written for a moment at
// most; one that stays so was left by a program that died while writing it.
constexpr int kBlankLockMs = 200;

QString HomeFolder()
{
    const QByteArray home = qgetenv("HOME");
    if (home.startsWith('/'))
        return QFile::decodeName(home);
    // The root folder is no home of anybody's settings.
    const passwd* entry = getpwuid(geteuid());
    if (entry && entry->pw_dir && entry->pw_dir[0] == '/' && entry->pw_dir[1] != '\0')
        return QFile::decodeName(entry->pw_dir);
    return QString();
}

// What stands at the path, the links followed, as far as saving goes. What
// is not there (also through a dangling link) is made as a file.
int TargetKind(const QString& path)
{
    struct stat status = {};
    if (stat(QFile::encodeName(path).constData(), &status) != 0)
        return S_IFREG;
    return status.st_mode & S_IFMT;
}

bool Accessible(const QString& path, int mode)
{
    return faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) == 0;
}

// Whether the settings' lock can be had now: taken and let go, for Qt's own
// write to take it again. Qt itself waits for it without end, also for a lock
// it can never remove (left behind in a folder that cannot be written) or
// one that is no lock file at all; here every such case fails at once, and a
// lock that another program holds fails after a short wait.
bool LockIsFree(const QString& lockName)
{
    if (!Accessible(QFileInfo(lockName).absolutePath(), W_OK | X_OK))
        return false;
    const QByteArray encoded = QFile::encodeName(lockName);
    QLockFile lock(lockName);
    const QDeadlineTimer deadline(kLockWaitMs);
    QElapsedTimer blankSince;
    for (;;) {
        // A folder, a link or a pipe is no lock of Qt's and never goes by
        // itself; reading a pipe to learn its holder would wait for a writer.
        struct stat status = {};
        if (lstat(encoded.constData(), &status) == 0 && !S_ISREG(status.st_mode))
            return false;
        if (lock.tryLock(0)) {
            lock.unlock();
            return true;
        }
        if (lock.error() != QLockFile::LockFailedError)
            return false;
        if (lock.getLockInfo(nullptr, nullptr, nullptr)) {
            blankSince.invalidate();
        } else if (!blankSince.isValid()) {
            blankSince.start();
        } else if (blankSince.hasExpired(kBlankLockMs)) {
            lock.removeStaleLockFile();
            blankSince.invalidate();
            continue;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kLockPollMs);
    }
}

// Writes the whole text into a character device or a pipe, never waiting
// for a reader that is not there or does not read.
bool WriteInPlace(const QString& path, const QByteArray& text)
{
    const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status = {};
    // Whatever took the device's place meanwhile is not written into.
    bool written = fstat(fd, &status) == 0 && (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode));
    for (qsizetype done = 0; written && done < text.size();) {
        const ssize_t n = write(fd, text.constData() + done, size_t(text.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            written = false;
    }
    return close(fd) == 0 && written;
}

} // namespace

bool StoreIsAFile()
{
    return true;
}

QString UserSettingsFolder()
{
    // A relative value is to be ignored: it would put the settings wherever
    // the program was started.
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    if (config.startsWith('/'))
        return QFile::decodeName(config);
    const QString home = HomeFolder();
    return home.isEmpty() ? QString() : home + QStringLiteral("/.config");
}

void KeepQtSettingsInUserFolder()
{
    const QString folder = UserSettingsFolder();
    if (folder.isEmpty())
        return;
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder);
}

void SettingsStore::Open(const QString& company, const QString& application)
{
    const QString folder = UserSettingsFolder();
    if (folder.isEmpty()) {
        target_ = Target::Unwritable;
        return;
    }
    location_ = folder + QLatin1Char('/') + company + QLatin1Char('/') + application + QStringLiteral(".conf");
    switch (TargetKind(location_)) {
    case S_IFREG:
        // A file in the store's own format: no fallbacks to other files.
        settings_ = std::make_unique<QSettings>(location_, QSettings::NativeFormat);
        return;
    case S_IFCHR:
    case S_IFIFO:
        // Nothing to read: a pipe would wait for a writer, a device give
        // whatever it gives (no end of zeros).
        target_ = Target::InPlace;
        return;
    case S_IFDIR:
        // In the file's way, as a file that cannot be read is.
        readable_ = false;
        target_ = Target::Unwritable;
        return;
    default:
        // A socket cannot be opened, and settings written over a disk
        // would destroy what it holds.
        target_ = Target::Unwritable;
        return;
    }
}

bool SettingsStore::Writable() const
{
    switch (target_) {
    case Target::Replaced:
        return settings_->isWritable();
    case Target::InPlace:
        return Accessible(location_, W_OK);
    case Target::Unwritable:
        break;
    }
    return false;
}

void SettingsStore::WriteOut()
{
    if (target_ == Target::InPlace) {
        // The text as Qt writes a settings file, made in a private folder.
        QTemporaryDir folder;
        if (!folder.isValid())
            FailToWrite();
        const QString file = folder.filePath(QFileInfo(location_).fileName());
        {
            QSettings text(file, QSettings::NativeFormat);
            ApplyPending(text);
            text.sync();
            if (text.status() != QSettings::NoError)
                FailToWrite();
        }
        QFile written(file);
        if (!written.open(QIODevice::ReadOnly) || !WriteInPlace(location_, written.readAll()))
            FailToWrite();
        return;
    }
    if (target_ != Target::Replaced)
        FailToWrite();
    if (!pending_.empty() && !LockIsFree(location_ + QStringLiteral(".lock")))
        FailToWrite();
    ApplyPending(*settings_);
    settings_->sync();
    if (settings_->status() == QSettings::AccessError)
        FailToWrite();
}

} // namespace kadrix
