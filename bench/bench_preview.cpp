// Driver of the preview benchmark (see bench_preview.sh):
//   bench_preview preview <clip> <rounds> <width>x<height>
//       time from a changed option to the new picture: the tool's run and the decode of its
//       PNG, for a picture-only edit (seeks to the moment) and with the subtitle (runs up to it)
//   bench_preview folder <folder> <thumbnails: on|off>
//       a folder of clips added to the clip list: rows shown, rows read (durations and facts),
//       thumbnails in
// Prints one "name: value" line per figure.

#include "app/list_commands.h"
#include "app/video_list_view.h"
#include "jobs/clip/clip_preview.h"
#include "lists/list_filler.h"
#include "lists/video_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

using namespace yz;

namespace {

// Sorts its own copy; an empty list gives 0 and an even count averages the middle two. For
// example, {4,1,3,2} sorts to 1,2,3,4, giving (2+3)/2 = 2.5.
double median(QList<double> values) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

void print(const QString &name, double value, const char *unit) {
    std::printf("%s: %.1f %s\n", qPrintable(name), value, unit);
}

// Waits for the previewer's next report.
ClipPreview waitFor(ClipPreviewer &previewer) {
    ClipPreview result;
    // A nested event loop runs until the previewer's next finished signal, which stores the report
    // and quits the loop. The connection is removed afterwards, so later reports never reach this
    // loop or result.
    QEventLoop loop;
    const auto connection = QObject::connect(&previewer, &ClipPreviewer::finished, &loop,
                                             [&](quint64, const ClipPreview &preview) {
                                                 result = preview;
                                                 loop.quit();
                                             });
    loop.exec();
    QObject::disconnect(connection);
    return result;
}

int benchPreview(const QString &clip, int rounds, QSize bound, const QString &font) {
    ClipPreviewer previewer;
    ClipPreviewRequest request;
    request.source = clip;
    request.bound = bound;
    // The first request reads the video's facts and its own frame; later ones reuse both, as a
    // changed option on the page does.
    const ClipPreview first = (previewer.request(request), waitFor(previewer));
    if (!first.problem.isEmpty()) {
        std::fprintf(stderr, "no preview: %s\n", qPrintable(first.problem));
        return 1;
    }
    struct Case {
        QString name;
        std::function<void(ClipOptions &, int)> change;
    };
    // Each case changes its option by round, so no two consecutive requests are the same: the flip
    // alternates, the delogo box moves 1 px per round, and the subtitle text carries the round
    // number.
    const QList<Case> cases = {
        {QStringLiteral("flip on and off (seeks to the moment)"),
         [](ClipOptions &o, int round) { o.hflip = round % 2 == 0; }},
        {QStringLiteral("watermark box moved, with blurred border"),
         [](ClipOptions &o, int round) {
             o.blurBorder = true;
             o.delogo = true;
             o.delogoX = QString::number(10 + round);
         }},
        {QStringLiteral("subtitle at 1 s (runs up to the moment)"),
         [font](ClipOptions &o, int round) {
             o.subtitle = true;
             o.subtitleText = QStringLiteral("预览 %1").arg(round);
             o.fontFile = font;
         }},
    };
    for (const Case &c : cases) {
        QList<double> total;
        QList<double> decode;
        for (int round = 0; round < rounds; ++round) {
            // Every round starts from the base request, so only this case's change is in effect.
            ClipPreviewRequest changed = request;
            c.change(changed.options, round);
            QElapsedTimer timer;
            timer.start();
            previewer.request(changed);
            const ClipPreview preview = waitFor(previewer);
            QElapsedTimer decoding;
            decoding.start();
            const QImage picture(preview.edited);
            decode.append(decoding.nsecsElapsed() / 1e6);
            // The total covers the request, the tool's run and the PNG decode; the decode time is
            // also recorded on its own.
            total.append(timer.nsecsElapsed() / 1e6);
            if (picture.isNull()) {
                std::fprintf(stderr, "no picture: %s\n", qPrintable(preview.problem));
                return 1;
            }
        }
        print(c.name + QStringLiteral(", option change to picture, median"), median(total), "ms");
        print(c.name + QStringLiteral(", of which the PNG decode"), median(decode), "ms");
    }
    return 0;
}

// Ends the loop at the view's next paint.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QEventLoop *loop) : m_loop(loop) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, m_loop, &QEventLoop::quit);
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop *m_loop;
};

int benchFolder(const QString &folder, bool thumbnails) {
    QWidget window;
    VideoList list(ListKind::Clip);
    auto *view = new VideoListView(&list);
    auto *add = new QPushButton(QStringLiteral("添加视频"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(view);
    layout->addWidget(add);
    ListCommands commands({view, add}, {}, &window);
    commands.filler()->setThumbnails(thumbnails);
    window.resize(1100, 700);
    window.show();

    // Event-loop latency while the folder is added: gaps between 10 ms ticks.
    QElapsedTimer sinceTick;
    qint64 worstGap = 0;
    QTimer ticker;
    // restart returns the milliseconds since the previous tick. With a 10 ms ticker, a value of
    // 250 means the loop was held up for about 240 ms.
    QObject::connect(&ticker, &QTimer::timeout, [&] { worstGap = std::max(worstGap, sinceTick.restart()); });
    QEventLoop painted;
    PaintWatch watch(&painted);
    view->viewport()->installEventFilter(&watch);
    QEventLoop done;
    QObject::connect(&commands, &ListCommands::addingFinished, &done, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    sinceTick.start();
    ticker.start(10);
    commands.scanFolder(folder);
    // Returns at the viewport's first paint after the scan starts; that time is reported as "first
    // rows shown".
    painted.exec();
    view->viewport()->removeEventFilter(&watch);
    const double shownMs = timer.nsecsElapsed() / 1e6;
    // Runs until the commands emit addingFinished, which ends the "read" figure.
    done.exec();
    const double readMs = timer.nsecsElapsed() / 1e6;
    const auto allThumbnails = [&] {
        for (int row = 0; row < list.itemCount(); ++row)
            if (list.itemThumbnail(row).isEmpty())
                return false;
        return true;
    };
    double thumbsMs = 0;
    if (thumbnails) {
        QEventLoop wait;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Polls every 20 ms and stops when every row has a thumbnail or the filler reports
            // none pending.
            if (allThumbnails() || commands.filler()->thumbnailsPending() == 0)
                wait.quit();
        });
        poll.start(20);
        wait.exec();
        // The last picture may still be on its way when the queue is empty.
        while (!allThumbnails() && timer.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        thumbsMs = timer.nsecsElapsed() / 1e6;
    }
    ticker.stop();
    std::printf("rows: %d, thumbnails %s\n", list.itemCount(), thumbnails ? "on" : "off");
    print(QStringLiteral("first rows shown"), shownMs, "ms");
    print(QStringLiteral("all rows in and read (durations, facts)"), readMs, "ms");
    if (thumbnails)
        print(QStringLiteral("all thumbnails in"), thumbsMs, "ms");
    print(QStringLiteral("worst event-loop gap"), static_cast<double>(worstGap), "ms");
    // Stops the commands' work before the list, view and window on this stack frame are destroyed.
    commands.shutDown();
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("yanzhou"));
    const QStringList args = app.arguments();
    if (args.size() >= 5 && args.at(1) == QStringLiteral("preview")) {
        // A size such as 640x360 splits on 'x'; a missing or non-numeric part becomes 0. Rounds
        // are clamped to at least 1, and the font is empty when the sixth argument is absent.
        const QStringList size = args.at(4).split(u'x');
        return benchPreview(args.at(2), std::max(args.at(3).toInt(), 1),
                            QSize(size.value(0).toInt(), size.value(1).toInt()), args.value(5));
    }
    if (args.size() == 4 && args.at(1) == QStringLiteral("folder"))
        return benchFolder(args.at(2), args.at(3) == QStringLiteral("on"));
    std::fprintf(stderr,
                 "usage: bench_preview preview <clip> <rounds> <W>x<H> [font] | folder <folder> on|off\n");
    // Exit code 2 marks a usage error; the benchmarks return 1 on a failed preview and 0 on
    // success.
    return 2;
}
