#include "ErrorReport.h"

#include "CutMiddle.h"
#include "FileNames.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QList>
#include <QMessageBox>
#include <QRect>
#include <QScreen>
#include <QTextLayout>
#include <QtGlobal>

#include <algorithm>

namespace kadrix {
namespace {

// A message longer than this is cut in its middle before it is measured:
// laying out a megabyte of text takes the toolkit many seconds, and no
// screen shows that much in a message box.
constexpr qsizetype kMostCharacters = 2000;

// Where lines of width break text, each line's first character.
QList<qsizetype> LineStarts(const QString& text, const QFont& font, int width, QTextOption::WrapMode mode)
{
    QString laidOut = text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    QList<qsizetype> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts << line.textStart();
    }
    layout.endLayout();
    return starts;
}

// The message box wraps its text at blanks only, so a word wider than the
// box (a path has no blanks) widens it: such a word is broken into lines of
// width. Beyond maxLines the lines in the middle give way to an ellipsis, so
// that both ends stay readable.
QString FitLines(const QString& text, const QFont& font, int width, int maxLines)
{
    const QFontMetrics metrics(font);
    QString broken;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype end = i;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        const QString word = text.mid(i, end - i);
        if (metrics.horizontalAdvance(word) <= width) {
            broken += word;
        } else {
            const QList<qsizetype> starts = LineStarts(word, font, width, QTextOption::WrapAnywhere);
            for (qsizetype k = 0; k < starts.size(); ++k) {
                if (k > 0)
                    broken += QLatin1Char('\n');
                broken += word.mid(starts[k], k + 1 < starts.size() ? starts[k + 1] - starts[k] : -1);
            }
        }
        for (i = end; i < text.size() && text[i].isSpace(); ++i)
            broken += text[i];
    }
    const QList<qsizetype> lines = LineStarts(broken, font, width, QTextOption::WordWrap);
    if (lines.size() <= maxLines)
        return broken;
    const qsizetype head = (maxLines - 1) / 2;
    const qsizetype tail = maxLines - 1 - head;
    return broken.left(lines[head]).trimmed() + QStringLiteral("\n\u2026\n") +
           broken.mid(lines[lines.size() - tail]).trimmed();
}

// The message box sizes itself to its title as well as to its text, up to
// the whole width of a small screen, and its frame then sticks out. It does
// so again after it is shown, so the width is held at each resize.
class ErrorBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QMessageBox::resizeEvent(event);
        const QScreen* on = screen();
        const int most = on ? on->availableGeometry().width() * 3 / 4 : width();
        if (width() > most) {
            setFixedWidth(most);
            adjustPosition(parentWidget());
        }
    }
};

QString& Title()
{
    static QString title;
    return title;
}

} // namespace

QString ApplicationTitle()
{
    return Title();
}

void SetApplicationTitle(const QString& title)
{
    Title() = title;
}

QString ErrorText(const std::string& message)
{
    std::string text = message;
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    // The message may name a file whose name is no UTF-8.
    return ShownText(QByteArray::fromStdString(text));
}

QString ErrorTitle(const QString& title)
{
    QString cut = title.left(255);
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

QString LiteralTitle(const QString& title)
{
    // Qt takes "[*]" in a window title for its modified mark and drops it;
    // "[*][*]" shows as "[*]".
    QString escaped = title;
    return escaped.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

QString FitText(const QString& text, const QFont& font, const QRect& screen)
{
    // Short enough lines keep the box within half the screen's width, room
    // for the icon included.
    const int width = std::clamp(screen.width() / 2 - 100, 100, 400);
    const int lines = std::max(3, screen.height() / 2 / std::max(1, QFontMetrics(font).lineSpacing()));
    return FitLines(CutMiddle(text, kMostCharacters / 2, kMostCharacters - kMostCharacters / 2), font, width, lines);
}

void ShowError(const std::string& message)
{
    try {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            qWarning("%s", message.c_str());
            return;
        }
        ErrorBox box(QMessageBox::Critical, LiteralTitle(ErrorTitle(Title())), QString(), QMessageBox::Ok);
        // The message names a file, and a file name is no markup.
        box.setTextFormat(Qt::PlainText);
        const QScreen* screen = box.screen();
        box.setText(FitText(ErrorText(message), box.font(), screen ? screen->availableGeometry() : QRect()));
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    } catch (...) {
        // Showing the error failed as well (out of memory, most likely): the
        // terminal is all that is left.
        qWarning("%s", message.c_str());
    }
}

void ShowException(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ShowError(e.what());
    } catch (...) {
        ShowError("Unknown error");
    }
}

} // namespace kadrix
