#include "lists/folder_scan.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

using namespace yz;

namespace {

// Creates an empty file (and the folders above it) below root.
void touch(const QString &root, const QString &relative) {
    const QString path = root + u'/' + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

QStringList relativeTo(const QString &root, const QStringList &paths) {
    QStringList out;
    for (const QString &path : paths)
        out.append(path.mid(root.size() + 1));
    return out;
}

} // namespace

class TestFolderScan : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void videoExtensions_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("video");
        for (const char *ext :
             {"mp4", "flv", "mov", "mkv",  "wmv", "ts",  "avi", "webm", "m4v",  "mpg", "mpeg",
              "3gp", "3g2", "mts", "m2ts", "vob", "ogv", "f4v", "rm",   "rmvb", "dv",  "asf"})
            QTest::newRow(ext) << QStringLiteral("clip.") + QLatin1String(ext) << true;
        QTest::newRow("upper case") << QStringLiteral("5.MP4") << true;
        QTest::newRow("mixed case") << QStringLiteral("a.Mkv") << true;
        QTest::newRow("unfinished output") << QStringLiteral("/out/.clip.part123-1.mp4") << false;
        QTest::newRow("partial download") << QStringLiteral("movie.mp4.part") << false;
        QTest::newRow("two dots") << QStringLiteral("movie.backup.mp4") << true;
        QTest::newRow("text") << QStringLiteral("x.txt") << false;
        QTest::newRow("no extension") << QStringLiteral("mp4") << false;
        QTest::newRow("longer extension") << QStringLiteral("a.mp4v") << false;
        QTest::newRow("camera, upper case") << QStringLiteral("00001.MTS") << true;
        QTest::newRow("picture") << QStringLiteral("cover.jpg") << false;
        QTest::newRow("sound") << QStringLiteral("song.mp3") << false;
        QTest::newRow("subtitles") << QStringLiteral("movie.srt") << false;
    }
    void videoExtensions() {
        QFETCH(QString, name);
        QFETCH(bool, video);
        QCOMPARE(isVideoFile(name), video);
    }

    // A file manager offers the program for every kind of file a scan takes.
    void menuEntryOpensEveryVideo() {
        QFile entry(QStringLiteral(DESKTOP_ENTRY));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QStringList offered;
        for (const QByteArray &line : entry.readAll().split('\n'))
            if (line.startsWith("MimeType="))
                offered = QString::fromUtf8(line.mid(9)).split(u';', Qt::SkipEmptyParts);
        const QMimeDatabase mimes;
        if (!mimes.mimeTypeForName(QStringLiteral("video/mp4")).isValid())
            QSKIP("no MIME database on this system");
        for (const QString &ext : yz::videoExtensions()) {
            QStringList kinds;
            for (const QMimeType &type : mimes.mimeTypesForFileName(QStringLiteral("clip") + ext))
                kinds << type.name() << type.aliases();
            const bool listed = std::any_of(kinds.begin(), kinds.end(),
                                            [&](const QString &k) { return offered.contains(k); });
            QVERIFY2(listed, qPrintable(ext + u' ' + kinds.join(u',')));
        }
    }

    // m holds 1.mp4, x.txt and the subfolders A (2.avi and C with 3.ts) and B (4.mp4,
    // 5.MP4): direct subfolders first, then deeper ones, the chosen folder's own last.
    void scanOrder() {
        QTemporaryDir tmp;
        const QString m = tmp.path() + QStringLiteral("/m");
        for (const char *f : {"1.mp4", "x.txt", "A/2.avi", "A/C/3.ts", "B/4.mp4", "B/5.MP4", ".cache/6.mp4",
                              "A/.git/7.mp4", "B/D/.hidden/8.mp4", "B/D/E/9.mkv"})
            touch(m, QLatin1String(f));

        QCOMPARE(relativeTo(m, collectSubfolders(m)), QStringList({"A", "B", "A/C", "B/D", "B/D/E"}));
        ScanTally tally;
        QCOMPARE(relativeTo(m, findVideoFiles(m, nullptr, QString(), &tally)),
                 QStringList({"A/2.avi", "B/4.mp4", "B/5.MP4", "A/C/3.ts", "B/D/E/9.mkv", "1.mp4"}));
        // x.txt was passed over; the files of hidden folders were never looked at.
        QCOMPARE(tally.skipped, 1);

        // A chosen folder named .cache is scanned itself; only its dot-subfolders are skipped.
        touch(m, QStringLiteral(".cache/sub/10.ts"));
        touch(m, QStringLiteral(".cache/.tmp/11.ts"));
        QCOMPARE(relativeTo(m, findVideoFiles(m + QStringLiteral("/.cache"))),
                 QStringList({".cache/sub/10.ts", ".cache/6.mp4"}));
        // A trailing separator on the chosen folder gives the same paths.
        QCOMPARE(findVideoFiles(m + u'/'), findVideoFiles(m));
    }

    // Links back up the tree end the scan; every physical folder is visited once.
    void linkLoops() {
        QTemporaryDir tmp;
        const QString m = tmp.path() + QStringLiteral("/m");
        touch(m, QStringLiteral("A/a.mp4"));
        touch(m, QStringLiteral("B/b.mp4"));
        touch(m, QStringLiteral("own.mp4"));
        QVERIFY(QFile::link(m, m + QStringLiteral("/A/up")));                               // back to the top
        QVERIFY(QFile::link(m + QStringLiteral("/A"), m + QStringLiteral("/B/toA")));       // sideways
        QVERIFY(QFile::link(m + QStringLiteral("/B/self"), m + QStringLiteral("/B/self"))); // dangling
        const QString outside = tmp.path() + QStringLiteral("/outside");
        touch(outside, QStringLiteral("o.mp4"));
        QVERIFY(QFile::link(outside, m + QStringLiteral("/B/out")));

        QCOMPARE(relativeTo(m, findVideoFiles(m)),
                 QStringList({"A/a.mp4", "B/b.mp4", "B/out/o.mp4", "own.mp4"}));
    }

    void unreadableAndMissing() {
        QTemporaryDir tmp;
        const QString m = tmp.path();
        touch(m, QStringLiteral("A/a.mp4"));
        touch(m, QStringLiteral("Locked/l.mp4"));
        touch(m, QStringLiteral("Locked/Inner/i.mp4"));
        touch(m, QStringLiteral("z.mp4"));
        QFile::setPermissions(m + QStringLiteral("/Locked"), QFileDevice::Permissions());
        const QStringList found = relativeTo(m, findVideoFiles(m));
        QFile::setPermissions(m + QStringLiteral("/Locked"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (found.contains(QStringLiteral("Locked/l.mp4")))
            QSKIP("running with rights that ignore folder permissions");
        QCOMPARE(found, QStringList({"A/a.mp4", "z.mp4"}));

        QVERIFY(findVideoFiles(m + QStringLiteral("/gone")).isEmpty());
        QVERIFY(collectSubfolders(m + QStringLiteral("/gone")).isEmpty());
    }

    void stopEndsEarly() {
        QTemporaryDir tmp;
        touch(tmp.path(), QStringLiteral("A/a.mp4"));
        touch(tmp.path(), QStringLiteral("b.mp4"));
        std::atomic_bool stop = true;
        QVERIFY(findVideoFiles(tmp.path(), &stop).isEmpty());
    }

    // Names that are not UTF-8 are listed (with replacement characters), in name order among
    // the others; a pipe or a folder named like a video is no video file of the scan.
    void oddEntries() {
        QTemporaryDir tmp;
        touch(tmp.path(), QStringLiteral("b.mp4"));
        touch(tmp.path(), QStringLiteral("a.mp4"));
        QFile raw(tmp.path() + QStringLiteral("/a.mp4"));
        QVERIFY(::rename(QFile::encodeName(raw.fileName()).constData(),
                         QByteArray(QFile::encodeName(tmp.path()) + "/\xff\xfe.mp4").constData()) == 0);
        QVERIFY(::mkfifo(QFile::encodeName(tmp.path() + QStringLiteral("/pipe.mp4")).constData(), 0600) == 0);
        QVERIFY(QDir().mkpath(tmp.path() + QStringLiteral("/folder.mp4")));
        QCOMPARE(relativeTo(tmp.path(), findVideoFiles(tmp.path())),
                 (QStringList{QStringLiteral("b.mp4"), QString::fromUtf8("\xEF\xBF\xBD\xEF\xBF\xBD.mp4")}));
    }

    // A run's own output folder inside the scanned folder is left out, with all below it.
    void leavesOutTheOutputFolder() {
        QTemporaryDir tmp;
        touch(tmp.path(), QStringLiteral("a.mp4"));
        touch(tmp.path(), QStringLiteral("out/a.mp4"));
        touch(tmp.path(), QStringLiteral("out/deeper/b.mp4"));
        touch(tmp.path(), QStringLiteral("other/c.mp4"));
        QCOMPARE(
            relativeTo(tmp.path(), findVideoFiles(tmp.path(), nullptr, tmp.path() + QStringLiteral("/out"))),
            (QStringList{QStringLiteral("other/c.mp4"), QStringLiteral("a.mp4")}));
        QCOMPARE(findVideoFiles(tmp.path()).size(), 4);
    }
};

QTEST_APPLESS_MAIN(TestFolderScan)
#include "test_folder_scan.moc"
