// Trims as a user runs them through yanzhou-cli, in the chain of edits and in one pass: the
// output starts with the source's picture at the asked second and lasts the video's length
// less head and tail, to a frame, on a clip whose only key frame is its first, on one with a
// key frame every second and on that clip as other muxers wrote it; where the key frames allow,
// only what lies before the next key frame is encoded and the rest copied, else the trim is
// encoded whole; and the trims that cannot run fail their row with the reason.

#include "jobs/clip/clip_lines.h"
#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace yz;
using namespace yz::test;

namespace {

constexpr int kFps = 10;
constexpr double kSeconds = 5.0;

// Every frame a flat grey of its own: frame n has the level (n mod 16) * 16 + 8, so the level
// of a picture tells which frame it is.
bool makeLevels(const QString &path, const QStringList &keyFrames) {
    int code = -1;
    runFfmpeg(
        QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                    QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("color=c=black:s=64x48:r=%1:d=%2,geq=lum='mod(N\\,16)*16+8':cb=128:cr=128")
                        .arg(kFps)
                        .arg(kSeconds),
                    QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=d=%1").arg(kSeconds), QStringLiteral("-c:v"),
                    QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                    QStringLiteral("-sc_threshold"), QStringLiteral("0")} +
            keyFrames + QStringList{path},
        &code);
    return code == 0;
}

// The grey level of the first picture of a video, or of its picture at `seconds`.
int level(const QString &video, double seconds = -1) {
    QStringList args{QStringLiteral("-v"), QStringLiteral("error")};
    if (seconds >= 0)
        args << QStringLiteral("-ss") << QString::number(seconds);
    const QString raw = video + QStringLiteral(".level");
    args << QStringLiteral("-i") << video << QStringLiteral("-vf") << QStringLiteral("scale=1:1:flags=area")
         << QStringLiteral("-frames:v") << QStringLiteral("1") << QStringLiteral("-f")
         << QStringLiteral("rawvideo") << QStringLiteral("-pix_fmt") << QStringLiteral("gray")
         << QStringLiteral("-y") << raw;
    runFfmpeg(args);
    QFile f(raw);
    const QByteArray byte = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    return byte.size() == 1 ? static_cast<unsigned char>(byte.at(0)) : -1;
}

int videoFrames(const QString &video) {
    return writtenFrames(
        runFfmpeg({QStringLiteral("-i"), video, QStringLiteral("-map"), QStringLiteral("0:v:0"),
                   QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")}));
}

CliRun runClip(const QStringList &args, const RunDir &run) {
    return runCli(QStringList{QStringLiteral("clip")} + args, run);
}

} // namespace

class TestClipTrim : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void exactCuts_data();
    void exactCuts();
    void impossibleTrims_data();
    void impossibleTrims();

private:
    QTemporaryDir m_media;
    QMap<QString, QString> m_clips; // by name: "one key frame", "key frame every second", …
};

void TestClipTrim::initTestCase() {
    const QString one = m_media.filePath(QStringLiteral("one.mp4"));
    QVERIFY(makeLevels(one, {QStringLiteral("-g"), QStringLiteral("1000")}));
    m_clips.insert(QStringLiteral("one key frame"), one);
    const QString every = m_media.filePath(QStringLiteral("every.mp4"));
    QVERIFY(makeLevels(every, {QStringLiteral("-g"), QString::number(kFps), QStringLiteral("-keyint_min"),
                               QString::number(kFps)}));
    m_clips.insert(QStringLiteral("key frame every second"), every);
    const QString mkvmerge = QStandardPaths::findExecutable(QStringLiteral("mkvmerge"));
    if (!mkvmerge.isEmpty()) {
        const QString other = m_media.filePath(QStringLiteral("every-mkvmerge.mkv"));
        QProcess p;
        p.start(mkvmerge, {QStringLiteral("-q"), QStringLiteral("-o"), other, every});
        QVERIFY(p.waitForFinished(60000));
        if (QFileInfo(other).size() > 0)
            m_clips.insert(QStringLiteral("mkvmerge"), other);
        // With a subtitle track whose first cue starts before every cut.
        const QString srt = m_media.filePath(QStringLiteral("words.srt"));
        QVERIFY(writeFile(srt, "1\n00:00:00,000 --> 00:00:02,500\n第一句\n\n2\n00:00:02,500 --> "
                               "00:00:05,000\nsecond\n"));
        const QString subtitled = m_media.filePath(QStringLiteral("subtitled.mkv"));
        p.start(mkvmerge, {QStringLiteral("-q"), QStringLiteral("-o"), subtitled, every, srt});
        QVERIFY(p.waitForFinished(60000));
        if (QFileInfo(subtitled).size() > 0)
            m_clips.insert(QStringLiteral("mkvmerge with subtitles"), subtitled);
    }
    // The same pictures from GStreamer's encoder and muxer, a key frame every second.
    const QString gst = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (!gst.isEmpty()) {
        const QString other = m_media.filePath(QStringLiteral("every-gstreamer.mp4"));
        QProcess p;
        p.start(gst, {QStringLiteral("-q"), QStringLiteral("filesrc"), QStringLiteral("location=") + every,
                      QStringLiteral("!"), QStringLiteral("qtdemux"), QStringLiteral("name=d"),
                      QStringLiteral("d.video_0"), QStringLiteral("!"), QStringLiteral("avdec_h264"),
                      QStringLiteral("!"), QStringLiteral("x264enc"),
                      QStringLiteral("key-int-max=%1").arg(kFps), QStringLiteral("!"),
                      QStringLiteral("h264parse"), QStringLiteral("!"), QStringLiteral("mp4mux"),
                      QStringLiteral("!"), QStringLiteral("filesink"), QStringLiteral("location=") + other});
        QVERIFY(p.waitForFinished(120000));
        if (p.exitCode() == 0 && QFileInfo(other).size() > 0)
            m_clips.insert(QStringLiteral("GStreamer"), other);
    }
}

void TestClipTrim::exactCuts_data() {
    QTest::addColumn<QString>("clip");
    QTest::addColumn<double>("head");
    QTest::addColumn<double>("tail");
    QTest::addColumn<bool>("onePass");
    QTest::addColumn<bool>("fast"); // copied from the first key frame after the cut
    // Heads on a key frame, between key frames and off a frame's start; tails alone and together.
    // With one key frame nothing can be copied, nor between key frames a second apart when the
    // kept part holds none before the cut end.
    const struct {
        const char *name;
        double head;
        double tail;
        bool fastWithKeyFrames;
    } cuts[] = {{"head 1", 1, 0, true},
                {"head 1.5", 1.5, 0, true},
                {"tail 1", 0, 1, true},
                {"head 2.3 tail 1.2", 2.3, 1.2, false}};
    for (const char *clip :
         {"one key frame", "key frame every second", "mkvmerge", "mkvmerge with subtitles", "GStreamer"}) {
        for (const auto &cut : cuts) {
            for (const bool onePass : {false, true}) {
                QTest::addRow("%s, %s%s", clip, cut.name, onePass ? ", one pass" : "")
                    << QString::fromLatin1(clip) << cut.head << cut.tail << onePass
                    << (cut.fastWithKeyFrames && qstrcmp(clip, "one key frame") != 0);
            }
        }
    }
}

void TestClipTrim::exactCuts() {
    QFETCH(QString, clip);
    QFETCH(double, head);
    QFETCH(double, tail);
    QFETCH(bool, onePass);
    QFETCH(bool, fast);
    if (!m_clips.contains(clip))
        QSKIP("mkvmerge or GStreamer is not installed");
    const QString source = m_clips.value(clip);
    RunDir run;
    const QString out = run.path() + QStringLiteral("/out");
    QStringList args{QStringLiteral("--into"), out};
    if (head > 0)
        args << QStringLiteral("--trim-head") << QString::number(head);
    if (tail > 0)
        args << QStringLiteral("--trim-tail") << QString::number(tail);
    if (onePass)
        args << QStringLiteral("--one-pass");
    const CliRun r = runClip(args << source, run);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    const QString output = out + u'/' + QFileInfo(source).completeBaseName() + QStringLiteral(".mp4");
    // The fifth field says which way the trim went.
    const QString how = r.lines().value(0).section(u'\t', 4);
    QVERIFY2(how.startsWith(fast ? QStringLiteral("快速修减") : QStringLiteral("修减：全部重新编码")),
             qPrintable(how));

    // Lasting D - head - tail to a frame.
    const int expected = qRound((kSeconds - head - tail) * kFps);
    const int frames = videoFrames(output);
    QVERIFY2(qAbs(frames - expected) <= 1,
             qPrintable(QStringLiteral("%1 frames, %2 expected").arg(frames).arg(expected)));
    // The file lasts as long as its picture (a track starting late would stretch it).
    const double seconds = mediaDuration(output);
    QVERIFY2(qAbs(seconds - expected / double(kFps)) <= 1.0 / kFps + 0.05,
             qPrintable(QStringLiteral("%1 s, %2 expected").arg(seconds).arg(expected / double(kFps))));
    // Starting with the source's picture at the asked second; neighbouring frames differ by 18
    // levels.
    const int first = level(output);
    const int wanted = level(source, head);
    QVERIFY(wanted >= 0);
    QVERIFY2(qAbs(first - wanted) <= 6,
             qPrintable(QStringLiteral("first %1, source %2").arg(first).arg(wanted)));
}

// A trim that cannot run fails its row with the reason, in both modes; nothing is written. A
// negative cut is refused before anything runs, as every value that cannot stand in a line.
void TestClipTrim::impossibleTrims_data() {
    QTest::addColumn<QString>("clip"); // empty: a Matroska stream written live, without a length
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("status");
    for (const bool onePass : {false, true}) {
        const QStringList mode = onePass ? QStringList{QStringLiteral("--one-pass")} : QStringList();
        const char *suffix = onePass ? ", one pass" : "";
        QTest::addRow("no duration%s", suffix)
            << QString() << mode + QStringList{QStringLiteral("--trim-head"), QStringLiteral("1")} << 1
            << QStringLiteral("失败：无法修减片断：视频时长未知\t-\t");
        QTest::addRow("head and tail as long as the video%s", suffix)
            << QStringLiteral("one key frame")
            << mode + QStringList{QStringLiteral("--trim-head"), QStringLiteral("3"),
                                  QStringLiteral("--trim-tail"), QStringLiteral("2.5")}
            << 1 << QStringLiteral("失败：无法修减片断：片头片尾共减5.5秒，不短于视频时长");
        QTest::addRow("negative%s", suffix)
            << QStringLiteral("one key frame") << mode + QStringList{QStringLiteral("--trim-head=-1")} << 2
            << QStringLiteral("片头减时必须是不小于0的秒数，现在是“-1”。");
    }
}

void TestClipTrim::impossibleTrims() {
    QFETCH(QString, clip);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, status);
    QString source = m_clips.value(clip);
    if (clip.isEmpty()) {
        source = m_media.filePath(QStringLiteral("live.mkv"));
        if (!QFileInfo::exists(source)) {
            int code = -1;
            runFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                       m_clips.value(QStringLiteral("one key frame")), QStringLiteral("-c"),
                       QStringLiteral("copy"), QStringLiteral("-live"), QStringLiteral("1"), source},
                      &code);
            QCOMPARE(code, 0);
        }
        QVERIFY(mediaDuration(source) < 0);
    }
    RunDir run;
    const QString out = run.path() + QStringLiteral("/out");
    const CliRun r = runClip(args + QStringList{QStringLiteral("--into"), out, source}, run);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(QString(r.out + r.err).contains(status), qPrintable(r.out + r.err));
    QCOMPARE(filesIn(out), QStringList());
}

QTEST_GUILESS_MAIN(TestClipTrim)
#include "test_clip_trim.moc"
