/*
 * Drives the frame log writer against outputs that fail in different ways: a pipe nobody empties,
 * a pipe without a reader and a file at its size limit. Each of these tests queues numbered rows,
 * calls Finish, and checks that rows written and rows lost add up and that the trouble is reported
 * once. Messages are caught through a Qt handler into one shared list. Signal actions, limits and
 * the handler belong to the whole process, so each test puts back what it changed. A last test
 * compares file names.
 */
#include "Error.h"
#include "FrameLogFile.h"
#include "FrameLogWriter.h"
#include "UiTest.h"

#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <thread>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using kadrix::FrameLogFile;
using kadrix::FrameLogWriter;

namespace {

// Seven fields, so six tabs, which the pipe test counts to tell a whole row. Row 1 has 18 bytes,
// rows 10 to 59 have 20, later ones more.
QByteArray RowText(int i)
{
    return QByteArray::number(i) + "\t-\t-\t-\t-\t\t" + QByteArray::number(i * 16.7, 'f', 3) + '\n';
}

// What the writer says on standard error, caught.
QStringList said;
void Catch(QtMsgType, const QMessageLogContext&, const QString& message)
{
    said << message;
}

} // namespace

class FrameLogWriterTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function, so the message counts start from nothing.
    void init() { said.clear(); }

    // A reader that has stopped: the rows beyond the queue's room are lost,
    // not waited for, and the last line says how many.
    void pipeThatNobodyReadsHoldsNothingUp()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("log.fifo"));
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Non-blocking, or the open would wait for a writer that is only made further down.
        const int reader = open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        // With a single 4096-byte page the pipe is full after some 200 rows.
        fcntl(reader, F_SETPIPE_SZ, 4096);

        const auto handler = qInstallMessageHandler(Catch);
        constexpr int kRows = 20000;
        {
            FrameLogWriter writer(fifo, std::make_unique<FrameLogFile>(fifo));
            writer.Note("# head\n");
            for (int i = 1; i <= kRows; ++i)
                writer.Row(RowText(i));
            // At most kMostQueued rows wait in the queue and 4096 / 20 = 204 fit in the pipe; the
            // rest must be lost already, before Finish.
            QVERIFY(writer.Lost() >= kRows - FrameLogWriter::kMostQueued - 4096 / 20);

            // The reader comes back: what the queue held comes through.
            QByteArray got;
            // Runs beside Finish, whose closing line needs room in the full pipe. Only this thread
            // touches got until the join.
            std::thread read([&] {
                // Blocking again, since an empty pipe would otherwise fail the read and end the
                // loop early.
                fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK);
                char buffer[65536];
                while (!got.contains("# lost ")) {
                    const ssize_t n = ::read(reader, buffer, sizeof buffer);
                    if (n <= 0)
                        return;
                    got.append(buffer, n);
                }
            });
            writer.Finish([](std::uint64_t lost) { return "# lost " + QByteArray::number(qulonglong(lost)) + '\n'; });
            read.join();
            const QList<QByteArray> lines = got.split('\n');
            QVERIFY(got.startsWith("# head\n"));
            QVERIFY(got.endsWith('\n'));
            // The text ends in a newline, so split leaves an empty last element and the last line
            // is the one before it.
            const QByteArray lastLine = lines[lines.size() - 2];
            QVERIFY2(lastLine.startsWith("# lost "), lastLine.constData());
            const qulonglong lost = lastLine.mid(7).toULongLong();
            QCOMPARE(lost, qulonglong(writer.Lost()));
            // Every row that came is whole, and they and the lost add up.
            qulonglong rows = 0;
            for (const QByteArray& line : lines)
                if (!line.isEmpty() && !line.startsWith('#')) {
                    QCOMPARE(line.count('\t'), 6);
                    ++rows;
                }
            QCOMPARE(rows + lost, qulonglong(kRows));
        }
        // Put back only after the writer is destroyed, so that what it says until then is caught
        // too.
        qInstallMessageHandler(handler);
        close(reader);
        QCOMPARE(said.filter(QStringLiteral("rows of the frame log")).size(), 1);
    }

    // A reader gone: said once, and every row after it is lost.
    void readerGoneIsSaidOnce()
    {
        int fds[2];
        QCOMPARE(pipe(fds), 0);
        // Opening this path gives the writer a descriptor of its own to the pipe's write end. The
        // path goes away with fds[1], so that is closed only after the writer is made.
        const QString path = QStringLiteral("/proc/self/fd/%1").arg(fds[1]);
        const auto handler = qInstallMessageHandler(Catch);
        // Ignored, so that writing to a pipe without a reader fails with EPIPE instead of ending
        // the test process.
        const auto before = std::signal(SIGPIPE, SIG_IGN);
        {
            FrameLogWriter writer(path, std::make_unique<FrameLogFile>(path));
            close(fds[1]);
            close(fds[0]);
            for (int i = 1; i <= 100; ++i)
                writer.Row(RowText(i));
            writer.Finish({});
            QCOMPARE(writer.Lost(), std::uint64_t(100));
        }
        std::signal(SIGPIPE, before);
        qInstallMessageHandler(handler);
        QCOMPARE(said.filter(QStringLiteral("lost its reader")).size(), 1);
        QCOMPARE(said.filter(QStringLiteral("100 of the 100 rows")).size(), 1);
    }

    // A file that takes no more (a full disk, here its size limit) never
    // ends in the middle of a row.
    void fileThatFillsEndsWithAWholeRow()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("frames.log"));
        rlimit limit = {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit before = limit;
        // Like SIGPIPE above: past the limit the write then fails with EFBIG.
        const auto xfsz = std::signal(SIGXFSZ, SIG_IGN);
        // Falls inside a row: rows 1 to 50 take 986 bytes, and the 51st needs 20 more. Only the
        // soft limit is lowered, so it can be raised again.
        limit.rlim_cur = 1000;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        const auto handler = qInstallMessageHandler(Catch);
        std::uint64_t lost = 0;
        {
            FrameLogWriter writer(path, std::make_unique<FrameLogFile>(path));
            for (int i = 1; i <= 200; ++i)
                writer.Row(RowText(i));
            writer.Finish({});
            lost = writer.Lost();
        }
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, xfsz);
        qInstallMessageHandler(handler);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.size() <= 1000);
        QVERIFY(text.endsWith('\n'));
        // Newlines count rows here because neither a head nor a closing line is written.
        QCOMPARE(qulonglong(text.count('\n') + lost), 200ULL);
        QCOMPARE(said.filter(QStringLiteral("cannot write the frame log")).size(), 1);
    }

    // Two names of one file, whatever the links.
    void sameFileByAnyName()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.txt"));
        const QString b = dir.filePath(QStringLiteral("b.txt"));
        for (const QString& name : {a, b}) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFile::link(a, dir.filePath(QStringLiteral("soft"))));
        // QFile::link makes symbolic links only, hence the POSIX call. A hard link has no target
        // path to resolve, so comparing resolved names would not be enough.
        QCOMPARE(link(QFile::encodeName(a).constData(), QFile::encodeName(dir.filePath(QStringLiteral("hard"))).constData()), 0);
        QVERIFY(kadrix::SameFile(a, a));
        QVERIFY(kadrix::SameFile(a, dir.filePath(QStringLiteral("soft"))));
        QVERIFY(kadrix::SameFile(dir.filePath(QStringLiteral("hard")), a));
        QVERIFY(!kadrix::SameFile(a, b));
        QVERIFY(!kadrix::SameFile(a, dir.filePath(QStringLiteral("missing"))));
    }
};

KADRIX_UI_TEST_MAIN(FrameLogWriterTest)
#include "FrameLogWriterTest.moc"
