// Every kind of video a folder scan takes is found and converted: the web's, cameras', discs'
// and old players' containers, each written the way its makers write it. What the scan passes
// over is counted on standard error.

#include "support/test_support.h"

#include <QDir>
#include <QTest>

using namespace yz::test;

namespace {

// One container to stage: its file name gives the extension the scan sees, and encodeArgs gives
// the codecs and muxer that ffmpeg writes it with.
struct Kind {
    const char *name;       // the file's name in the scanned folder
    QStringList encodeArgs; // ffmpeg's options between the inputs and the output
    // Frame size for the lavfi test pattern; the RealMedia entries use 176x144 and the DV entry
    // uses 720x576 instead.
    QString size = QStringLiteral("160x120");
};

QList<Kind> kinds() {
    // Splits on single spaces only, so no option value in the table may itself contain a space.
    const auto args = [](const char *text) { return QString::fromLatin1(text).split(u' '); };
    return {
        {"web.webm", args("-c:v libvpx -b:v 200k -c:a libvorbis -f webm")},
        {"apple.m4v", args("-c:v libx264 -c:a aac -f mp4")},
        {"disc.mpg", args("-c:v mpeg2video -c:a mp2 -f mpeg")},
        {"disc2.MPEG", args("-c:v mpeg1video -c:a mp2 -f mpeg")},
        {"phone.3gp", args("-c:v mpeg4 -c:a aac -ar 16000 -ac 1 -f 3gp")},
        {"phone2.3g2", args("-c:v mpeg4 -c:a aac -ar 16000 -ac 1 -f 3g2")},
        {"camera.MTS", args("-c:v libx264 -c:a ac3 -f mpegts -mpegts_m2ts_mode 1")},
        {"camera.m2ts", args("-c:v libx264 -c:a ac3 -f mpegts -mpegts_m2ts_mode 1")},
        {"dvd.vob", args("-c:v mpeg2video -c:a ac3 -f vob")},
        {"free.ogv", args("-c:v libtheora -c:a libvorbis -f ogg")},
        {"flash.f4v", args("-c:v libx264 -c:a aac -f f4v")},
        {"real.rm", args("-c:v rv10 -c:a ac3 -f rm"), QStringLiteral("176x144")},
        {"real.rmvb", args("-c:v rv20 -c:a ac3 -f rm"), QStringLiteral("176x144")},
        {"camcorder.dv", args("-c:v dvvideo -pix_fmt yuv420p -r 25 -c:a pcm_s16le -ar 48000 -ac 2 -f dv"),
         QStringLiteral("720x576")},
        {"windows.asf", args("-c:v wmv2 -c:a wmav2 -f asf")},
    };
}

// Encodes one second of test pattern and a 440 Hz tone into path with the kind's options;
// -shortest ends the file with the shorter input, so each source lasts about one second. A nonzero
// exit code prints ffmpeg's output as a warning and returns false.
bool make(const QString &path, const Kind &kind) {
    int code = -1;
    const QString output = runFfmpeg(
        QStringList{"-v", "error", "-f", "lavfi", "-i", "testsrc=duration=1:rate=25:size=" + kind.size, "-f",
                    "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=48000"} +
            kind.encodeArgs + QStringList{"-shortest", "-y", path},
        &code);
    if (code != 0)
        qWarning("%s", qPrintable(output));
    return code == 0;
}

} // namespace

class TestVideoKinds : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scannedAndConverted() {
        RunDir run;
        const QString in = run.path() + QStringLiteral("/in");
        const QString out = run.path() + QStringLiteral("/out");
        // Every video goes into the subfolder, so the scan has to descend into folders to find
        // them, while the text and the hidden file sit at the top.
        QVERIFY(QDir().mkpath(in + QStringLiteral("/sub")));
        QStringList sources;
        for (const Kind &kind : kinds()) {
            const QString path = in + QStringLiteral("/sub/") + QLatin1String(kind.name);
            QVERIFY2(make(path, kind), kind.name);
            sources << path;
        }
        // Passed over and counted: a text and a picture; not counted: a hidden file.
        QVERIFY(writeFile(in + QStringLiteral("/notes.txt"), "notes"));
        QVERIFY(writeFile(in + QStringLiteral("/sub/cover.jpg"), "not really a picture"));
        QVERIFY(writeFile(in + QStringLiteral("/.directory"), "[Desktop Entry]"));

        const CliRun r = runCli({"convert", "--format", "mp4", "--into", out, in}, run, 600000);
        // The text and the picture make the count 2; a count of 3 would mean the hidden file was
        // counted too.
        QVERIFY2(r.err.contains(QStringLiteral("skipped 2 files in ") + in), qPrintable(r.err));
        const QStringList lines = r.lines();
        // One line per source means no video was dropped and no skipped file was converted.
        QCOMPARE(lines.size(), sources.size());
        for (const QString &line : lines) {
            // The fields are status, output and source; value() returns an empty string for a
            // missing field, so a short line fails these checks instead of reading past the end.
            const QStringList fields = line.split(u'\t');
            QVERIFY2(fields.value(0) == QStringLiteral("任务完成"), qPrintable(line));
            QVERIFY2(sources.contains(fields.value(2)), qPrintable(line));
            const QString output = fields.value(1);
            // Each output must have exactly one video and one audio stream, and a length within
            // 0.25 s of the one-second source.
            QVERIFY2(streamKinds(output).count(QStringLiteral("Video")) == 1, qPrintable(line));
            QVERIFY2(streamKinds(output).count(QStringLiteral("Audio")) == 1, qPrintable(line));
            QVERIFY2(qAbs(mediaDuration(output) - 1.0) < 0.25, qPrintable(line));
        }
        QCOMPARE(r.exitCode, 0);
    }
};

QTEST_APPLESS_MAIN(TestVideoKinds)
#include "test_video_kinds.moc"
