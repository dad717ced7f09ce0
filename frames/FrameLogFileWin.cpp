/*
 * Writes the log through a QFile in text mode and tells whether two names are one file by the
 * identity the system gives them. Each Write flushes, so that an error shows with the text it
 * struck, and a file that fails is cut back to the end of the last whole text.
 */
#include "FrameLogFile.h"

#include "Error.h"

#include <QFile>

#include <windows.h>

namespace kadrix {

// Windows' pipes are written as they come: the thread that writes them may
// wait, the window never does.
struct FrameLogFile::System {
    QFile file;
    qint64 end = 0; // of what was written whole
};

FrameLogFile::FrameLogFile(const QString& path) : system_(std::make_unique<System>())
{
    system_->file.setFileName(path);
    // A text file of Windows', with CR LF.
    if (!system_->file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw Error("Cannot write the frame log " + path.toStdString() + ": " +
                    system_->file.errorString().toStdString());
}

FrameLogFile::~FrameLogFile() = default;

bool FrameLogFile::Open()
{
    // The constructor has opened the file or thrown, so nothing is left to open.
    return true;
}

FrameLogFile::Result FrameLogFile::Write(const QByteArray& text)
{
    QFile& file = system_->file;
    Result result;
    const qint64 n = file.write(text);
    if (n == text.size() && file.flush()) {
        result.written = std::size_t(n);
        // Taken from the file's position, not from the text's size: each line feed goes out as two
        // bytes, CR LF.
        if (!file.isSequential())
            system_->end = file.pos();
        return result;
    }
    result.outcome = file.error() == QFileDevice::ResourceError && file.isSequential() ? Outcome::Gone
                                                                                      : Outcome::Failed;
    result.error = file.errorString().toStdString();
    // Cleared once the outcome and message are taken, so that the next Write is judged by its own
    // error.
    file.unsetError();
    if (!file.isSequential() && file.resize(system_->end))
        file.seek(system_->end);
    return result;
}

void FrameLogFile::WaitForRoom(int milliseconds)
{
    Sleep(DWORD(milliseconds));
}

namespace {
// Access 0 asks for no reading or writing, just enough to query the file, and the backup flag lets
// a directory be opened too.
bool FileIdentity(const QString& name, BY_HANDLE_FILE_INFORMATION& info)
{
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(name.utf16()), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    return known;
}
} // namespace

// A file index is unique within one volume only, so the volume's serial number is compared with
// it.
bool SameFile(const QString& a, const QString& b)
{
    BY_HANDLE_FILE_INFORMATION first = {};
    BY_HANDLE_FILE_INFORMATION second = {};
    return FileIdentity(a, first) && FileIdentity(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

} // namespace kadrix
