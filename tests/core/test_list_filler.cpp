#include "lists/list_filler.h"
#include "lists/video_list.h"
#include "support/test_support.h"
#include "tool/run_directory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>

using namespace yz;

namespace {

QStringList column(const VideoList &list, int c) {
    QStringList out;
    for (int i = 0; i < list.itemCount(); ++i)
        out << list.itemText(i, c);
    return out;
}

// Facts that tell the file by its name: its length is the sum of its name's characters.
VideoFacts factsOf(const QString &path) {
    VideoFacts facts;
    facts.read = true;
    facts.duration = 0;
    for (const QChar c : QFileInfo(path).baseName())
        facts.duration += c.unicode();
    return facts;
}

QString durationOf(const QString &path) {
    return factsOf(path).durationText();
}

// A probe that answers after a pause, counting its calls.
struct SlowProbe {
    int pauseMs;
    std::shared_ptr<std::atomic_int> calls = std::make_shared<std::atomic_int>(0);
    VideoFacts operator()(const QString &path) const {
        ++*calls;
        QThread::msleep(pauseMs);
        return factsOf(path);
    }
};

} // namespace

class TestListFiller : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows are in at once in the given order; the window's thread keeps running its
    // timers while the probes run; each duration lands in its own row.
    void filesProbedOffThread() {
        VideoList list(ListKind::Merge1);
        ListFiller filler(&list, true);
        SlowProbe probe{40};
        filler.setProbe(probe);
        QSignalSpy finished(&filler, &ListFiller::batchFinished);
        QStringList paths;
        for (int i = 0; i < 30; ++i)
            paths << QStringLiteral("/v/d%1.mp4").arg(i, 2, 10, QLatin1Char('0'));

        const quint64 batch = filler.addFiles(paths);
        QVERIFY(batch != 0);
        QCOMPARE(column(list, 1), paths);
        QVERIFY2(list.itemText(29, 2).isEmpty(), "addFiles waited for the probes");

        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(10);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().value<quint64>(), batch);
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks))); // 30 x 40 ms of probing
        QStringList expected;
        for (const QString &path : paths)
            expected << durationOf(path);
        QCOMPARE(column(list, 2), expected);
        QCOMPARE(filler.pendingBatches(), 0);
    }

    // Rows removed before their turn are not probed; moved rows still get their own.
    void rowsChangedWhileProbing() {
        VideoList list(ListKind::Clip);
        ListFiller filler(&list, true);
        filler.setProbeThreads(1);
        QSemaphore gate;
        std::atomic_int calls = 0;
        filler.setProbe([&](const QString &path) {
            ++calls;
            gate.acquire();
            return factsOf(path);
        });
        QSignalSpy finished(&filler, &ListFiller::batchFinished);
        filler.addFiles({"/v/a.mp4", "/v/b.mp4", "/v/c.mp4", "/v/d.mp4"});
        QTRY_COMPARE(calls.load(), 1); // a is being probed
        list.removeItem(1);            // b goes before its turn
        list.moveItem(2, 0);           // d first
        gate.release(4);
        QVERIFY(finished.wait(10000));
        QCOMPARE(calls.load(), 3);
        QCOMPARE(column(list, 1), QStringList({"/v/d.mp4", "/v/a.mp4", "/v/c.mp4"}));
        QCOMPARE(column(list, 2), QStringList({durationOf("d"), durationOf("a"), durationOf("c")}));
        QCOMPARE(column(list, 0), QStringList({"4", "1", "3"}));
    }

    // A real folder scan with the real tool: scan order, durations, an unreadable file
    // keeps its row with an empty duration; the conversion list's rows are done once added,
    // and their facts follow.
    void folderWithRealTool() {
        test::RunDir run;
        QTemporaryDir tmp;
        const QString root = tmp.path() + QStringLiteral("/m");
        QVERIFY(QDir().mkpath(root + QStringLiteral("/A/C")));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/B")));
        QVERIFY(test::makeClip(root + QStringLiteral("/A/2.mkv"), 2.0));
        QVERIFY(test::makeClip(root + QStringLiteral("/A/C/3.ts"), 1.0));
        QVERIFY(test::makeClip(root + QStringLiteral("/1.mp4"), 3.0));
        QFile broken(root + QStringLiteral("/B/4.mp4"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a video");
        broken.close();

        VideoList clip(ListKind::Clip);
        ListFiller filler(&clip, true);
        filler.setCacheFolder(tmp.path() + QStringLiteral("/cache"));
        QSignalSpy finished(&filler, &ListFiller::batchFinished);
        filler.addFolder(root);
        QVERIFY(finished.wait(30000));
        QCOMPARE(column(clip, 1),
                 QStringList({root + "/A/2.mkv", root + "/B/4.mp4", root + "/A/C/3.ts", root + "/1.mp4"}));
        QCOMPARE(column(clip, 2), QStringList({"00:00:02", "", "00:00:01", "00:00:03"}));
        QCOMPARE(column(clip, 0), QStringList({"1", "2", "3", "4"}));

        VideoList convert(ListKind::Convert);
        ListFiller plain(&convert, true);
        SlowProbe probe{0};
        plain.setProbe(probe);
        plain.setThumbnails(false);
        QSignalSpy plainFinished(&plain, &ListFiller::batchFinished);
        QCOMPARE(plain.addFiles({QStringLiteral("/x.mp4")}), quint64(0)); // nothing to wait for
        plain.addFolder(root);
        QVERIFY(plainFinished.wait(10000));
        QCOMPARE(convert.itemCount(), 5);
        QTRY_COMPARE(probe.calls->load(), 5);

        plain.addFolder(tmp.path() + QStringLiteral("/missing"));
        QVERIFY(plainFinished.wait(10000)); // an empty scan still reports its end
        QCOMPARE(convert.itemCount(), 5);
    }

    // One probe per file: facts, durations and thumbnails come from the cache on the next
    // listing of the same folder, which runs the tool for none of them; a file that changed is
    // read again.
    void secondListingRunsNoProbe() {
        test::RunDir run;
        QTemporaryDir tmp;
        const QString folder = tmp.path() + QStringLiteral("/videos");
        QVERIFY(QDir().mkpath(folder));
        for (const char *name : {"a.mp4", "b.mkv", "c.mov"})
            QVERIFY(test::makeClip(folder + u'/' + QLatin1String(name), 1.0));
        // The tool counts its runs, then is the real one.
        const QString runs = tmp.path() + QStringLiteral("/runs");
        QFile::remove(toolPath());
        QVERIFY(test::writeFile(toolPath(), QStringLiteral("#!/bin/sh\necho run >> '%1'\nexec '%2' \"$@\"\n")
                                                .arg(runs, test::ffmpegPath())
                                                .toUtf8()));
        QVERIFY(QFile::setPermissions(toolPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const auto toolRuns = [&] {
            QFile f(runs);
            return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
        };
        const QString cache = tmp.path() + QStringLiteral("/cache");
        const auto listing = [&](VideoList &list) {
            ListFiller filler(&list, true);
            filler.setCacheFolder(cache);
            QSignalSpy finished(&filler, &ListFiller::batchFinished);
            filler.addFolder(folder);
            QVERIFY(finished.wait(60000));
            // Two threads make the pictures: the last row's may come before the first's.
            const auto allThumbnails = [&] {
                for (int row = 0; row < list.itemCount(); ++row)
                    if (list.itemThumbnail(row).isEmpty())
                        return false;
                return filler.thumbnailsPending() == 0;
            };
            QTRY_VERIFY_WITH_TIMEOUT(allThumbnails(), 60000);
        };

        VideoList first(ListKind::Merge1);
        listing(first);
        QCOMPARE(toolRuns(), 6); // a probe and a thumbnail per file
        QCOMPARE(column(first, 2), QStringList({"00:00:01", "00:00:01", "00:00:01"}));
        QVERIFY2(first.itemFacts(0).startsWith(QStringLiteral("160×120 · 25 fps · h264/aac · ")),
                 qPrintable(first.itemFacts(0)));
        for (int row = 0; row < 3; ++row)
            QVERIFY(QFileInfo(first.itemThumbnail(row)).size() > 0);

        VideoList second(ListKind::Clip);
        listing(second);
        QCOMPARE(toolRuns(), 6);
        QCOMPARE(column(second, 2), column(first, 2));
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(second.itemFacts(row), first.itemFacts(row));
            QCOMPARE(second.itemThumbnail(row), first.itemThumbnail(row));
        }

        QVERIFY(test::makeClip(folder + QStringLiteral("/b.mkv"), 2.0));
        VideoList third(ListKind::Clip);
        listing(third);
        QCOMPARE(toolRuns(), 8);
        QCOMPARE(column(third, 2), QStringList({"00:00:01", "00:00:02", "00:00:01"}));
    }

    // A probe whose run was ended before the tool said anything (as the window's closing ends
    // every run) is not kept as "no video": the next listing asks the tool again. A file the
    // tool called unreadable is kept, and not asked about again.
    void endedProbeIsNotKept() {
        test::RunDir run;
        QTemporaryDir tmp;
        const QString video = tmp.path() + QStringLiteral("/a.mp4");
        const QString junk = tmp.path() + QStringLiteral("/b.mp4");
        QVERIFY(test::makeClip(video, 1.0));
        QVERIFY(test::writeFile(junk, "not a video"));
        const QString runs = tmp.path() + QStringLiteral("/runs");
        const auto installTool = [&](const QString &body) {
            QFile::remove(toolPath());
            return test::writeFile(
                       toolPath(),
                       QStringLiteral("#!/bin/sh\necho run >> '%1'\n%2\n").arg(runs, body).toUtf8()) &&
                   QFile::setPermissions(toolPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        const auto toolRuns = [&] {
            QFile f(runs);
            return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
        };
        const auto listing = [&](VideoList &list) {
            ListFiller filler(&list, true);
            filler.setCacheFolder(tmp.path() + QStringLiteral("/cache"));
            filler.setThumbnails(false);
            QSignalSpy finished(&filler, &ListFiller::batchFinished);
            QVERIFY(filler.addFiles({video, junk}) != 0);
            QVERIFY(finished.wait(60000));
        };

        QVERIFY(installTool(QStringLiteral("kill -KILL $$")));
        VideoList first(ListKind::Clip);
        listing(first);
        QCOMPARE(toolRuns(), 2);
        QCOMPARE(column(first, 2), QStringList({"", ""}));

        QVERIFY(installTool(QStringLiteral("exec '%1' \"$@\"").arg(test::ffmpegPath())));
        VideoList second(ListKind::Clip);
        listing(second);
        QCOMPARE(toolRuns(), 4);
        QCOMPARE(column(second, 2), QStringList({"00:00:01", ""}));

        VideoList third(ListKind::Clip);
        listing(third);
        QCOMPARE(toolRuns(), 4);
        QCOMPARE(column(third, 2), column(second, 2));
        QCOMPARE(third.itemFacts(1), second.itemFacts(1));
    }

    // Shutting down while a probe runs and while the scan waits on the list's thread
    // (which is busy here, not running its event loop) ends promptly and reports nothing.
    void shutDownWhileBusy() {
        QTemporaryDir tmp;
        for (int i = 0; i < 50; ++i) {
            QFile f(tmp.path() + QStringLiteral("/f%1.mp4").arg(i));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        VideoList list(ListKind::Merge2);
        ListFiller filler(&list, true);
        SlowProbe probe{100};
        filler.setProbe(probe);
        QSignalSpy finished(&filler, &ListFiller::batchFinished);
        filler.addFiles({QStringLiteral("/v/a.mp4"), QStringLiteral("/v/b.mp4")});
        filler.addFolder(tmp.path());
        QTRY_VERIFY(probe.calls->load() > 0);
        QThread::msleep(20); // the scan is now blocked on this thread
        QElapsedTimer timer;
        timer.start();
        filler.shutDown();
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        QCoreApplication::processEvents();
        QCOMPARE(finished.size(), 0);
        QVERIFY(probe.calls->load() <= 3);
    }
};

QTEST_GUILESS_MAIN(TestListFiller)
#include "test_list_filler.moc"
