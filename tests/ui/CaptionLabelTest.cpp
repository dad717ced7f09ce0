#include "CaptionLabel.h"
#include "PictureQueue.h"
#include "UiTest.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

using kadrix::CaptionLabel;

namespace {

// The bounding box of every pixel that differs from the background.
QRect InkBox(const QImage& image, const QColor& background)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != background)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Counts the paints a widget is given.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// The window system's queue of pictures, as the test sees it.
class FakeQueue : public kadrix::PictureQueue {
public:
    struct Handed {
        QImage picture;
        std::optional<std::uint64_t> refresh;
        std::uint64_t ticket;
    };
    std::vector<Handed> queued;
    std::vector<QImage> shown;
    QRect area;

    void Place(const QRect& where, qreal) override { area = where; }
    void ShowNow(const QImage& picture) override { shown.push_back(picture); }
    std::uint64_t Queue(const QImage& picture, std::optional<std::uint64_t> refresh) override
    {
        queued.push_back({picture, refresh, queued.size() + 1});
        return queued.size();
    }
    std::uint64_t Requeue(std::uint64_t ticket, const QImage& picture, std::optional<std::uint64_t> refresh) override
    {
        replaced.push_back(ticket);
        return Queue(picture, refresh);
    }
    std::vector<std::uint64_t> replaced;
    // The window system put the picture of ticket up.
    void Up(std::uint64_t ticket) { emit up(ticket, true); }
};

QImage Render(CaptionLabel& label)
{
    QImage image(label.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta); // anything the label leaves unpainted stands out
    label.render(&image);
    return image;
}

} // namespace

class CaptionLabelTest : public QObject {
    Q_OBJECT

    CaptionLabel* label = nullptr;

private slots:
    void init()
    {
        label = new CaptionLabel;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(16);
        font.setBold(true);
        label->setFont(font);
        label->SetBackground(Qt::white);
        label->SetTextColor(Qt::black);
        label->resize(400, 120);
    }
    void cleanup() { delete label; }

    void paintsItsWholeAreaInTheBackgroundColour()
    {
        label->SetBackground(QColor(10, 200, 30));
        const QImage image = Render(*label);
        QCOMPARE(InkBox(image, QColor(10, 200, 30)), QRect());
    }

    void centresALineBothWays()
    {
        label->SetText(QStringLiteral("Centred line"));
        const QRect ink = InkBox(Render(*label), Qt::white);
        QVERIFY(!ink.isEmpty());
        QVERIFY2(qAbs(ink.center().x() - label->width() / 2) <= 2, qPrintable(QString::number(ink.center().x())));
        QVERIFY2(qAbs(ink.center().y() - label->height() / 2) <= 4, qPrintable(QString::number(ink.center().y())));
        // Resizing centres it anew.
        label->resize(600, 300);
        const QRect moved = InkBox(Render(*label), Qt::white);
        QVERIFY(qAbs(moved.center().x() - 300) <= 2);
        QVERIFY(qAbs(moved.center().y() - 150) <= 4);
    }

    void wrapsLongTextAtWordsAndCentresEachLine()
    {
        const QString text = QStringLiteral("short words that cannot fit on one line of this narrow caption");
        label->resize(250, 120);
        label->SetText(text);
        const QRect ink = InkBox(Render(*label), Qt::white);
        const int lineHeight = QFontMetrics(label->font()).height();
        QVERIFY2(ink.height() > 2 * lineHeight, "the text spans several lines");
        QVERIFY(ink.left() >= 0 && ink.right() < label->width());
        QVERIFY(qAbs(ink.center().y() - label->height() / 2) <= lineHeight / 2 + 2);
    }

    void cutsTextTallerThanTheLabelAtTopAndBottom()
    {
        label->SetText(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"));
        label->resize(200, 400);
        const int roomyTop = label->TextTop();
        QVERIFY(roomyTop > 0);
        const QImage whole = Render(*label);

        label->resize(200, 40);
        QVERIFY(label->TextTop() < 0);
        const QImage cut = Render(*label);
        // The small caption shows the middle of the same block: what sticks
        // out above and below is cut off.
        QCOMPARE(cut, whole.copy(0, roomyTop - label->TextTop(), 200, 40));
        const QRect ink = InkBox(cut, Qt::white);
        QVERIFY(ink.top() < 8 && ink.bottom() > 32);
    }

    void topOfTheTextRoundsTowardZero()
    {
        // A one-line text of height h in a label of height H starts at
        // (H - h) / 2 truncated: 2 for a difference of 5, -2 for one of -5.
        label->SetText(QStringLiteral("x"));
        const int h = QFontMetrics(label->font()).height();
        label->resize(300, h + 5);
        QCOMPARE(label->TextTop(), 2);
        label->resize(300, h - 5);
        QCOMPARE(label->TextTop(), -2);
        label->SetText(QString());
        QCOMPARE(label->TextTop(), -2); // an empty text measures as one line
    }

    void resolvesMnemonicPrefixes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("drawn");
        QTest::addColumn<QList<int>>("underlined");
        QTest::newRow("plain") << "abc" << "abc" << QList<int>{};
        QTest::newRow("prefix") << "&Open" << "Open" << QList<int>{0};
        QTest::newRow("inside") << "Op&en" << "Open" << QList<int>{2};
        QTest::newRow("doubled") << "Tom && Jerry" << "Tom & Jerry" << QList<int>{};
        QTest::newRow("three") << "a&&&b" << "a&b" << QList<int>{2};
        QTest::newRow("trailing") << "end&" << "end" << QList<int>{};
        QTest::newRow("two") << "&a&b" << "ab" << QList<int>{0, 1};
    }
    void resolvesMnemonicPrefixes()
    {
        QFETCH(QString, text);
        QFETCH(QString, drawn);
        QFETCH(QList<int>, underlined);
        const auto m = CaptionLabel::ResolveMnemonics(text);
        QCOMPARE(m.text, drawn);
        QCOMPARE(m.underlined, underlined);
    }

    void drawsAMnemonicUnderlinedAndADoubledAmpersandOnce()
    {
        label->SetText(QStringLiteral("x"));
        const QRect plain = InkBox(Render(*label), Qt::white);
        label->SetText(QStringLiteral("&x"));
        const QRect marked = InkBox(Render(*label), Qt::white);
        QVERIFY2(marked.bottom() > plain.bottom(), "an underline below the x");
        QCOMPARE(marked.top(), plain.top());

        label->SetText(QStringLiteral("&&"));
        const QImage doubled = Render(*label);
        CaptionLabel reference;
        reference.setFont(label->font());
        reference.resize(label->size());
        reference.SetBackground(Qt::white);
        reference.SetTextColor(Qt::black);
        reference.SetText(QStringLiteral("&&"));
        QCOMPARE(Render(reference), doubled);
        const QRect amp = InkBox(doubled, Qt::white);
        const int oneAmpersand = QFontMetrics(label->font()).boundingRect(QStringLiteral("&")).width();
        QVERIFY2(amp.width() <= oneAmpersand + 1, "one ampersand drawn, not two");
    }

    // A line's change is painted once, at once, by the tick that made it;
    // the event loop is not woken to find nothing left to paint. A change
    // made outside a tick is still painted by the event loop.
    void paintsAHeldChangeAtShowNowAloneAndOthersLater()
    {
        label->show();
        QVERIFY(QTest::qWaitForWindowExposed(label));
        QCoreApplication::processEvents();
        PaintCounter counter;
        label->installEventFilter(&counter);

        label->HoldUpdates();
        label->SetText(QStringLiteral("Held"));
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);
        label->ShowNow();
        QCOMPARE(counter.paints, 1);
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 1);

        label->SetText(QStringLiteral("Later"));
        QCOMPARE(counter.paints, 1);
        QTRY_COMPARE(counter.paints, 2);
    }

    // Where the window system takes the pictures ahead, each line's picture
    // is the one the caption paints itself: the same centring, wrapping,
    // tab stops, mnemonic prefixes and colours, pixel for pixel.
    void handsOverTheLinesItWouldPaint_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("size");
        QTest::newRow("a line") << QStringLiteral("Строка 01: каждая строка") << QSize(400, 120);
        QTest::newRow("wrapped") << QStringLiteral("short words that cannot fit on one line of this caption")
                                 << QSize(250, 120);
        QTest::newRow("taller than the caption") << QStringLiteral("one two three four five six seven eight nine")
                                                 << QSize(120, 40);
        QTest::newRow("mnemonics") << QStringLiteral("&Open && close&") << QSize(400, 120);
        QTest::newRow("tabs") << QStringLiteral("\tW\tx") << QSize(600, 60);
        QTest::newRow("empty") << QString() << QSize(400, 120);
    }
    void handsOverTheLinesItWouldPaint()
    {
        QFETCH(QString, text);
        QFETCH(QSize, size);
        label->resize(size);
        label->SetBackground(QColor(250, 240, 200));
        label->SetTextColor(QColor(20, 40, 160));
        label->show();
        QVERIFY(QTest::qWaitForWindowExposed(label));
        label->SetText(text);
        const QImage painted = Render(*label);

        FakeQueue queue;
        label->SetText(QStringLiteral("before"));
        label->PresentThrough(&queue);
        QCOMPARE(queue.area, QRect(QPoint(), size));
        label->HoldUpdates();
        label->SetText(text);
        label->ShowNow(false, 42);
        QCOMPARE(queue.queued.size(), std::size_t(1));
        QCOMPARE(queue.queued[0].refresh, std::optional<std::uint64_t>(42));
        QCOMPARE(queue.queued[0].picture, painted);
    }

    // What the caption shows is the picture that went up last: resized, or
    // given another colour, it shows that line at once, drawn anew, and the
    // line still to come is handed over again for its refresh.
    void showsTheLineOnShowNotTheOneToCome()
    {
        label->show();
        QVERIFY(QTest::qWaitForWindowExposed(label));
        FakeQueue queue;
        label->PresentThrough(&queue);
        label->HoldUpdates();
        label->SetText(QStringLiteral("first"));
        label->ShowNow(false, 10);
        queue.Up(queue.queued.back().ticket);
        label->HoldUpdates();
        label->SetText(QStringLiteral("second"));
        label->ShowNow(false, 11);
        QCOMPARE(queue.queued.size(), std::size_t(2));

        const auto drawnAlone = [this](const QString& text) {
            CaptionLabel alone;
            alone.setFont(label->font());
            alone.resize(label->size());
            alone.SetBackground(label->Background());
            alone.SetTextColor(label->TextColor());
            alone.SetText(text);
            return Render(alone);
        };
        label->resize(300, 90);
        QCOMPARE(queue.area.size(), QSize(300, 90));
        QCOMPARE(queue.shown.back(), drawnAlone(QStringLiteral("first")));
        QCOMPARE(queue.queued.back().refresh, std::optional<std::uint64_t>(11));
        QCOMPARE(queue.queued.back().picture, drawnAlone(QStringLiteral("second")));
        QCOMPARE(queue.replaced, std::vector<std::uint64_t>{2});

        label->SetBackground(QColor(0, 80, 0));
        QCOMPARE(queue.shown.back(), drawnAlone(QStringLiteral("first")));
        QCOMPARE(queue.queued.back().picture, drawnAlone(QStringLiteral("second")));
        QCOMPARE(queue.queued.back().refresh, std::optional<std::uint64_t>(11));

        // Once it went up, it is the line on show.
        queue.Up(queue.queued.back().ticket);
        label->resize(320, 90);
        QCOMPARE(queue.shown.back(), drawnAlone(QStringLiteral("second")));
    }

    // The window system refused the pictures: the caption paints itself
    // again.
    void paintsItselfAgainWhenTheQueueFails()
    {
        label->show();
        QVERIFY(QTest::qWaitForWindowExposed(label));
        FakeQueue queue;
        label->PresentThrough(&queue);
        QVERIFY(label->Presented());
        emit queue.failed();
        QVERIFY(!label->Presented());
        label->SetText(QStringLiteral("drawn"));
        QVERIFY(InkBox(Render(*label), Qt::white).isValid());
    }

    void expandsTabsToStopsEveryEightCharacters()
    {
        const QFontMetricsF fm(label->font());
        const qreal stop = 8 * fm.averageCharWidth();
        label->resize(600, 60);
        label->SetText(QStringLiteral("\tW"));
        const QRect ink = InkBox(Render(*label), Qt::white);
        // The line is the tab stop plus the W, centred: the W starts one stop
        // to the right of the line's left edge.
        const qreal lineWidth = stop + fm.horizontalAdvance(QLatin1Char('W'));
        const qreal expectedLeft = (label->width() - lineWidth) / 2 + stop;
        QVERIFY2(qAbs(ink.left() - expectedLeft) <= 3,
                 qPrintable(QStringLiteral("W at %1, expected %2").arg(ink.left()).arg(expectedLeft)));
    }
};

KADRIX_UI_TEST_MAIN(CaptionLabelTest)
#include "CaptionLabelTest.moc"
