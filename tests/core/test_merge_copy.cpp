// Merging with --copy-when-possible: parts alike are joined as they are, with no encode, and
// hold every frame of their parts; a pair whose parts differ, and a copied join that fails its
// check, are made by encoding as always. And what makes parts unlike.

#include "jobs/merge/merge_job.h"
#include "support/test_support.h"
#include "tool/join_check.h"
#include "tool/stream_probe.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace yz;
using namespace yz::test;

// This registration lets QList<JoinSignature> be a QTest data column in unlike_data.
Q_DECLARE_METATYPE(yz::JoinSignature)

namespace {

// A part made with the settings every part of a set shares; its hue tells it apart.
bool makePart(const QString &path, int hue, QSize size = QSize(160, 120)) {
    // code starts at -1, so a run that never sets it counts as a failure. Each part is 1.2 s of
    // testsrc2 at 25 fps, which gives 30 frames, as alikeJoinedAsTheyAre asserts. It carries a 48
    // kHz stereo AAC sine at 300 + hue Hz, and H.264 video in yuv420p. Only the hue and the size
    // vary between parts.
    int code = -1;
    runFfmpeg({QStringLiteral("-v"),
               QStringLiteral("error"),
               QStringLiteral("-y"),
               QStringLiteral("-f"),
               QStringLiteral("lavfi"),
               QStringLiteral("-i"),
               QStringLiteral("testsrc2=s=%1x%2:r=25:d=1.2").arg(size.width()).arg(size.height()),
               QStringLiteral("-f"),
               QStringLiteral("lavfi"),
               QStringLiteral("-i"),
               QStringLiteral("sine=f=%1:d=1.2:sample_rate=48000").arg(300 + hue),
               QStringLiteral("-vf"),
               QStringLiteral("hue=h=%1").arg(hue),
               QStringLiteral("-c:v"),
               QStringLiteral("libx264"),
               QStringLiteral("-pix_fmt"),
               QStringLiteral("yuv420p"),
               QStringLiteral("-c:a"),
               QStringLiteral("aac"),
               QStringLiteral("-ac"),
               QStringLiteral("2"),
               QStringLiteral("-shortest"),
               path},
              &code);
    // True only when the tool reported exit code 0.
    return code == 0;
}

// This decodes only the first video stream to the null muxer with -stats. readDecodeCheck then
// takes the frame count from that output, so sound never affects the count.
int frames(const QString &video) {
    return readDecodeCheck(
               runFfmpeg({QStringLiteral("-v"), QStringLiteral("warning"), QStringLiteral("-stats"),
                          QStringLiteral("-i"), video, QStringLiteral("-map"), QStringLiteral("0:v:0"),
                          QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")}))
        .frames;
}

// A missing log gives an empty list, and blank lines are dropped, so each entry is one logged tool
// run.
QStringList logged(const QString &log) {
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                       : QStringList();
}

// Every tool run is written to the log, then made by the real tool (`extra` runs after it).
bool installLoggingTool(const QString &log, const QString &extra = QString()) {
    // "$*" logs the arguments joined by spaces, so later checks search a line for substrings such
    // as "-vcodec h264". The real tool's failure status is passed on with exit $?, and `extra`
    // runs only after a successful real run.
    return installScriptTool(
        QStringLiteral("echo \"$*\" >> '%1'\n'%2' \"$@\" || exit $?\n%3").arg(log, ffmpegPath(), extra));
}

// Builds a readable signature with H.264 video. The audio codec is set to aac only when an audio
// description is given; an empty one leaves both audio fields empty, like a part with no sound.
JoinSignature signature(const QString &layout, const QString &video, const QString &audio) {
    JoinSignature s;
    s.read = true;
    s.layout = layout;
    s.videoCodec = QStringLiteral("h264");
    s.video = video;
    s.audioCodec = audio.isEmpty() ? QString() : QStringLiteral("aac");
    s.audio = audio;
    return s;
}

} // namespace

// Four parts made once in initTestCase are shared by every test. intro, a and b agree in every
// setting but hue; small is 128x96, so its pairs cannot be copied.
class TestMergeCopy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void unlike_data();
    void unlike();
    void joinProbeRead_data();
    void joinProbeRead();
    void alikeJoinedAsTheyAre_data();
    void alikeJoinedAsTheyAre();
    void turnedParts_data();
    void turnedParts();
    void failedCheckEncodes_data();
    void failedCheckEncodes();
    void failedCopySideBySide_data();
    void failedCopySideBySide();
    void addedPairsAreCopiedToo_data();
    void addedPairsAreCopiedToo();

private:
    // m_media lives as long as the test object, so the parts stay on disk for every test function.
    QTemporaryDir m_media;
    QString m_intro, m_a, m_b, m_small;
};

// The parts are made before the ffprobe check, so a missing ffprobe skips the whole case only
// after the files exist.
void TestMergeCopy::initTestCase() {
    m_intro = m_media.filePath(QStringLiteral("intro.mp4"));
    m_a = m_media.filePath(QStringLiteral("a.mp4"));
    m_b = m_media.filePath(QStringLiteral("b.mp4"));
    m_small = m_media.filePath(QStringLiteral("small.mp4"));
    QVERIFY(makePart(m_intro, 0));
    QVERIFY(makePart(m_a, 60));
    QVERIFY(makePart(m_b, 120));
    QVERIFY(makePart(m_small, 180, QSize(128, 96)));
    if (probeProgramFor(ffmpegPath()).isEmpty())
        QSKIP("no ffprobe");
}

// copyJoinProblem returns an empty string for parts that may be copied; otherwise it returns one
// problem text. `other` is reset from base between rows, so each row differs from base in one
// field only. A changed video string, a changed audio string, a missing sound track, another video
// codec, or a default (unread) signature each give their own problem. In the last row the
// unreadable signature is listed first.
void TestMergeCopy::unlike_data() {
    QTest::addColumn<QList<JoinSignature>>("parts");
    QTest::addColumn<QString>("problem");
    const JoinSignature base = signature(QStringLiteral("va"), QStringLiteral("h264|High|13|320x240"),
                                         QStringLiteral("aac|LC|48000|2"));
    JoinSignature other = base;
    QTest::newRow("alike") << QList<JoinSignature>{base, base, base} << QString();
    other.video = QStringLiteral("h264|High|13|160x120");
    QTest::newRow("picture") << QList<JoinSignature>{base, other} << QStringLiteral("画面参数不同");
    other = base;
    other.audio = QStringLiteral("aac|LC|44100|2");
    QTest::newRow("sound") << QList<JoinSignature>{base, other} << QStringLiteral("声音参数不同");
    other = signature(QStringLiteral("v"), base.video, QString());
    QTest::newRow("no sound in one") << QList<JoinSignature>{base, other} << QStringLiteral("音视频轨道不同");
    other = base;
    other.videoCodec = QStringLiteral("hevc");
    QTest::newRow("another codec") << QList<JoinSignature>{base, other} << QStringLiteral("不是 H.264 视频");
    other = JoinSignature();
    QTest::newRow("unreadable") << QList<JoinSignature>{other, base} << QStringLiteral("无法读取视频参数");
}

void TestMergeCopy::unlike() {
    QFETCH(QList<JoinSignature>, parts);
    QFETCH(QString, problem);
    QCOMPARE(copyJoinProblem(parts), problem);
}

// The output imitates compact probe records: "frame|" lines with a width and height, and a closing
// "format|" line. Each row states whether a duration was read, how many frames were counted, how
// many distinct sizes were seen and how many complaints were collected. For example, the
// size-change row gives 2 frames and 2 sizes, and the N/A format gives read false.
void TestMergeCopy::joinProbeRead_data() {
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("sizes");
    QTest::addColumn<int>("complaints");
    const QString frame = QStringLiteral("frame|width=320|height=240\n");
    const QString format = QStringLiteral("format|start_time=0.000000|duration=4.022000\n");
    QTest::newRow("clean") << frame + QStringLiteral("frame|width=320|height=240|side_data|\n\n") + format
                           << true << 2 << 1 << 0;
    QTest::newRow("size change") << frame + QStringLiteral("frame|width=160|height=120\n") + format << true
                                 << 2 << 2 << 0;
    // The complaint came between two writes of the records: the broken record is no frame.
    QTest::newRow("complaint inside a record")
        << frame + QStringLiteral("frame|wid[h264 @ 0x1] error while decoding MB 3 4\nth=320|height=240\n") +
               format
        << true << 1 << 1 << 2;
    // The "Last message repeated" line follows its complaint, and only 1 complaint is expected.
    QTest::newRow("repeated complaint")
        << QStringLiteral("[h264 @ 0x1] co located POCs unavailable\n    Last message "
                          "repeated 2 times\n") +
               frame + format
        << true << 1 << 1 << 1;
    QTest::newRow("no length") << frame + QStringLiteral("format|start_time=N/A|duration=N/A\n") << false << 1
                               << 1 << 1;
}

void TestMergeCopy::joinProbeRead() {
    QFETCH(QString, output);
    const JoinProbe probe = readJoinProbe(output);
    QTEST(probe.read, "read");
    QTEST(probe.frames, "frames");
    QTEST(int(probe.sizes.size()), "sizes");
    QTEST(int(probe.complaints.size()), "complaints");
    // The duration is only meaningful when read is true. It comes from the format line's
    // duration=4.022000.
    if (probe.read)
        QCOMPARE(probe.duration, 4.022);
}

// Two workers are tested only where the machine allows more than one. The ts row shows that a
// transport-stream output goes through a work file before packaging.
void TestMergeCopy::alikeJoinedAsTheyAre_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("format");
    const QString mp4 = QStringLiteral("mp4");
    QTest::newRow("pair by pair") << QStringList() << mp4;
    QTest::newRow("second list joined") << QStringList{QStringLiteral("--join-second")} << mp4;
    if (BatchJob::maxWorkers() > 1)
        QTest::newRow("two at once") << QStringList{QStringLiteral("--jobs"), QStringLiteral("2")} << mp4;
    // Joined in a work file, checked there and packaged.
    QTest::newRow("transport stream") << QStringList() << QStringLiteral("ts");
}

// intro + a and intro + b are copied (no encoder runs for them), intro + small is encoded; every
// output holds exactly its parts' frames and decodes cleanly.
void TestMergeCopy::alikeJoinedAsTheyAre() {
    QFETCH(QStringList, options);
    QFETCH(QString, format);
    RunDir run;
    const QString log = run.path() + QStringLiteral("/tool.log");
    QVERIFY(installLoggingTool(log));
    const QString out = run.path() + QStringLiteral("/out");
    const bool joined = options.contains(QStringLiteral("--join-second"));
    // With --join-second the second list becomes one video, so only a and b are given: both are
    // alike to intro, and the result intro+a+b must be copied. Otherwise small is added as a third
    // pair that has to be encoded.
    const QStringList seconds = joined ? QStringList{m_a, m_b} : QStringList{m_a, m_b, m_small};
    const CliRun r = runCli(
        QStringList{QStringLiteral("merge"), QStringLiteral("--copy-when-possible"), QStringLiteral("--into"),
                    out, QStringLiteral("--format"), format} +
            options + QStringList{QStringLiteral("--first"), m_intro, QStringLiteral("--second")} + seconds,
        run);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QStringList lines = r.lines();
    // Lines are sorted because with --jobs 2 they can arrive in any order. After sorting, the
    // pairs come in a, b, small order, which the index checks below rely on.
    lines.sort();
    const int partFrames = frames(m_intro);
    // Every frame total below is a multiple of this count: 3 × 30 = 90 for the joined output and 2
    // × 30 = 60 for each pair.
    QCOMPARE(partFrames, 30);
    if (joined) {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.at(0).endsWith(QStringLiteral("\t流复制，未重新编码")), qPrintable(lines.at(0)));
        QCOMPARE(frames(out + QStringLiteral("/1_1_b.") + format), 3 * partFrames);
    } else {
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.at(0).endsWith(QStringLiteral("\t流复制，未重新编码")), qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).endsWith(QStringLiteral("\t流复制，未重新编码")), qPrintable(lines.at(1)));
        QVERIFY2(lines.at(2).endsWith(QStringLiteral("\t重新编码（画面参数不同）")), qPrintable(lines.at(2)));
        for (const QString &name :
             {QStringLiteral("1_1_a."), QStringLiteral("1_2_b."), QStringLiteral("1_3_small.")})
            QCOMPARE(frames(out + u'/' + name + format), 2 * partFrames);
    }
    // In a transport stream the second part's first sound packet (the encoder's lead-in, dropped
    // when decoded) keeps the time of the first part's last: the muxer of the decode run warns of
    // it, so there the picture is decoded alone.
    const QStringList streams = format == QLatin1String("ts")
                                    ? QStringList{QStringLiteral("-map"), QStringLiteral("0:v:0")}
                                    : QStringList();
    // Every output must decode with nothing at warning level or above, and must still hold both a
    // video and a sound stream.
    for (const QString &name : filesIn(out)) {
        const QString decoded = runFfmpeg(
            QStringList{QStringLiteral("-v"), QStringLiteral("warning"), QStringLiteral("-i"),
                        out + u'/' + name} +
            streams + QStringList{QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
        QVERIFY2(decoded.trimmed().isEmpty(), qPrintable(name + u'\n' + decoded));
        QCOMPARE(streamKinds(out + u'/' + name).size(), 2);
    }
    // No encoder ran but for the pair that needed it.
    int encodes = 0;
    // A logged run containing "-vcodec h264" counts as an encode, and none of them may name a or
    // b. When the seconds are joined, no encode may run at all; otherwise at least one must run,
    // for the small pair.
    for (const QString &line : logged(log)) {
        if (line.contains(QStringLiteral("-vcodec h264"))) {
            ++encodes;
            QVERIFY2(!line.contains(m_a) && !line.contains(m_b), qPrintable(line));
        }
    }
    // encodes > 0 compared with !joined checks both directions at once.
    QCOMPARE(encodes > 0, !joined);
}

// The picture column is probe CSV: width, height and the rotation, if any. mp4 and mov keep
// 160x120 with a 90-degree rotation. mkv and ts must come out as 120x160 with no rotation entry,
// because the frames themselves were turned.
void TestMergeCopy::turnedParts_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("picture"); // width x height, and the turn kept
    QTest::newRow("mp4 keeps the turn")
        << QStringLiteral("mp4") << QStringLiteral("流复制，未重新编码") << QStringLiteral("160,120,90");
    QTest::newRow("mov keeps the turn")
        << QStringLiteral("mov") << QStringLiteral("流复制，未重新编码") << QStringLiteral("160,120,90");
    QTest::newRow("mkv is made upright")
        << QStringLiteral("mkv") << QStringLiteral("重新编码（画面需要转正）") << QStringLiteral("120,160");
    QTest::newRow("ts is made upright")
        << QStringLiteral("ts") << QStringLiteral("重新编码（画面需要转正）") << QStringLiteral("120,160");
}

// Phone videos, turned by their display matrix: copied where the container keeps the turn,
// encoded upright where it would be lost and the video would show on its side.
void TestMergeCopy::turnedParts() {
    QFETCH(QString, format);
    QFETCH(QString, made);
    QFETCH(QString, picture);
    // The probe asks only for the first video stream's width, height and rotation side data,
    // printed as bare CSV.
    const auto pictureOf = [](const QString &video) {
        QProcess probe;
        probe.start(probeProgramFor(ffmpegPath()),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                     QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                     QStringLiteral("stream=width,height:stream_side_data=rotation"), QStringLiteral("-of"),
                     QStringLiteral("csv=p=0"), video});
        probe.waitForFinished();
        // A transport stream lists the stream under its program too: the first line is enough.
        return QString::fromUtf8(probe.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
    };
    QTemporaryDir media;
    QStringList turned;
    // Stream-copied versions of intro and a get a rotate=90 tag, so they match each other and
    // differ from the originals only in their turn.
    for (const QString &name : {QStringLiteral("intro"), QStringLiteral("a")}) {
        const QString path = media.filePath(name + QStringLiteral(".mp4"));
        runFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"),
                   name == QLatin1String("intro") ? m_intro : m_a, QStringLiteral("-c"),
                   QStringLiteral("copy"), QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=90"),
                   path});
        turned.append(path);
    }
    // If this ffmpeg does not turn the tag into rotation side data, the expected pictures cannot
    // be produced, so the test is skipped.
    if (pictureOf(turned.first()) != QLatin1String("160,120,90"))
        QSKIP("this ffmpeg does not turn a picture by its rotate tag");
    RunDir run;
    const QString out = run.path() + QStringLiteral("/out");
    const CliRun r =
        runCli({QStringLiteral("merge"), QStringLiteral("--copy-when-possible"), QStringLiteral("--format"),
                format, QStringLiteral("--into"), out, QStringLiteral("--first"), turned.at(0),
                QStringLiteral("--second"), turned.at(1)},
               run);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    // The first result line must end with the copied text for mp4/mov and the needs-turning encode
    // text for mkv/ts.
    QVERIFY2(r.lines().value(0).endsWith(u'\t' + made), qPrintable(r.out));
    const QString output = out + QStringLiteral("/1_1_a.") + format;
    QCOMPARE(pictureOf(output), picture);
    // Copied or encoded, the pair keeps both parts' 30 frames each.
    QCOMPARE(frames(output), 60);
}

// staged is a shell fragment. FFMPEG, INTRO and SMALL are replaced with real paths before the tool
// script is written. Both fragments write a ".x" file from "$last" that the caller then moves over
// "$last". The first keeps only 1 s, so the duration check fails. The second joins intro with
// small, the 128x96 part, so the check's decode fails.
void TestMergeCopy::failedCheckEncodes_data() {
    QTest::addColumn<QString>("staged");
    QTest::addColumn<QString>("reason");
    QTest::newRow("cut short") << QStringLiteral(
                                      "'FFMPEG' -v error -y -i \"$last\" -t 1 -c copy -f mp4 \"$last.x\"")
                               << QStringLiteral("连接后时长不符");
    // As long as its parts, but the second one's pictures are of another size.
    QTest::newRow("another picture") << QStringLiteral(
                                            "printf \"file 'INTRO'\\nfile 'SMALL'\\n\" > \"$last.txt\" && "
                                            "'FFMPEG' -v error -y -f concat -safe 0 -i "
                                            "\"$last.txt\" -c copy -f mp4 \"$last.x\"; rm -f \"$last.txt\"")
                                     << QStringLiteral("检查时解码出错");
}

// A copied join that does not pass its check (staged: the tool writes another file in its
// place) is thrown away and the pair encoded.
void TestMergeCopy::failedCheckEncodes() {
    QFETCH(QString, staged);
    QFETCH(QString, reason);
    RunDir run;
    const QString log = run.path() + QStringLiteral("/tool.log");
    // The case branch fires only for a run whose arguments contain copy-1.txt. It runs after the
    // real tool has succeeded, so the finished copy is replaced by the staged file before the job
    // checks it.
    QVERIFY(installLoggingTool(
        log, QStringLiteral("case \"$*\" in *copy-1.txt*) %1 && mv \"$last.x\" \"$last\";; esac")
                 .arg(QString(staged)
                          .replace(QStringLiteral("FFMPEG"), ffmpegPath())
                          .replace(QStringLiteral("INTRO"), m_intro)
                          .replace(QStringLiteral("SMALL"), m_small))));
    const QString out = run.path() + QStringLiteral("/out");
    const CliRun r =
        runCli({QStringLiteral("merge"), QStringLiteral("--copy-when-possible"), QStringLiteral("--into"),
                out, QStringLiteral("--first"), m_intro, QStringLiteral("--second"), m_a},
               run);
    // The pair still succeeds. Its line must end with the encode text carrying the check's reason.
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.lines().value(0).endsWith(QStringLiteral("\t重新编码（%1）").arg(reason)), qPrintable(r.out));
    // 60 frames shows the pair was rebuilt from both parts, not left as the staged file.
    QCOMPARE(frames(out + QStringLiteral("/1_1_a.mp4")), 60);
    bool encoded = false;
    for (const QString &line : logged(log))
        encoded = encoded || line.contains(QStringLiteral("-vcodec h264"));
    QVERIFY(encoded);
    // Only the encoded result may remain; the rejected copy must not be left beside it.
    QCOMPARE(filesIn(out), QStringList{QStringLiteral("1_1_a.mp4")});
}

// failing is a shell pattern matched against the tool's joined arguments. madeA is the expected
// tab-separated line for the intro+a pair, with OUT, INTRO and +A as placeholders. In the straight
// row the pair is still made by encoding. In the packaged row it fails with "-" as its output and
// the disk-space reason, while keeping the copied text.
void TestMergeCopy::failedCopySideBySide_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("madeA");
    // Joined straight into the target: the copy that fails leaves the pair to its encode.
    QTest::newRow("straight") << QStringLiteral("mp4") << QStringLiteral("*copy-1.txt*1_1_a*")
                              << QStringLiteral("任务完成\tOUT/1_1_a.mp4\tINTRO+A\t\t重新编码（连接失败）");
    // Joined in a work file before the pairs, then packaged: no part was made for the pair, which
    // fails with what the packaging said.
    QTest::newRow("packaged") << QStringLiteral("ts") << QStringLiteral("*copy-1.mkv*1_1_a*")
                              << QStringLiteral("失败：封装\t-\tINTRO+A\t磁盘空间不足\t流复制，未重新编码");
}

// Side by side the parts are made before the pairs, none for a copied pair; a copy that fails
// (staged: the disk is full) ends that pair alone, and the part another pair still needs stays
// for it.
void TestMergeCopy::failedCopySideBySide() {
    QFETCH(QString, format);
    QFETCH(QString, failing);
    QFETCH(QString, madeA);
    // Skipped on one processor, because the side-by-side path needs two workers.
    if (BatchJob::maxWorkers() < 2)
        QSKIP("one processor");
    RunDir run;
    // A run whose arguments match the pattern prints a no-space error and exits 1 without running
    // the real tool. Every other run is passed on with exec.
    QVERIFY(installScriptTool(
        QStringLiteral("case \"$*\" in %1) echo 'av_interleaved_write_frame(): No space left on "
                       "device' >&2; exit 1;; esac\nexec '%2' \"$@\"")
            .arg(failing, ffmpegPath())));
    const QString out = run.path() + QStringLiteral("/out");
    const CliRun r =
        runCli({QStringLiteral("merge"), QStringLiteral("--copy-when-possible"), QStringLiteral("--jobs"),
                QStringLiteral("2"), QStringLiteral("--format"), format, QStringLiteral("--into"), out,
                QStringLiteral("--first"), m_intro, QStringLiteral("--second"), m_a, m_b, m_small},
               run);
    const bool aMade = madeA.startsWith(QStringLiteral("任务完成"));
    // The exit code is 0 only when every pair was made, so the failing packaged row must exit 1.
    QCOMPARE(r.exitCode, aMade ? 0 : 1);
    QStringList lines = r.lines();
    lines.sort();
    QStringList wanted{
        QString(madeA)
            .replace(QStringLiteral("OUT"), out)
            .replace(QStringLiteral("INTRO"), m_intro)
            .replace(QStringLiteral("+A"), u'+' + m_a),
        QStringLiteral("任务完成\t%1/1_2_b.%4\t%2+%3\t\t流复制，未重新编码").arg(out, m_intro, m_b, format),
        QStringLiteral("任务完成\t%1/1_3_small.%4\t%2+%3\t\t重新编码（画面参数不同）")
            .arg(out, m_intro, m_small, format)};
    wanted.sort();
    QCOMPARE(lines, wanted);
    // The files for b and small must exist in every case, showing that the shared part they needed
    // was not removed with the failed pair. The file for a is expected only when its line reports
    // success.
    QStringList files{QStringLiteral("1_2_b.") + format, QStringLiteral("1_3_small.") + format};
    if (aMade)
        files.prepend(QStringLiteral("1_1_a.") + format);
    QCOMPARE(filesIn(out), files);
}

// Two workers are used only where the machine allows more than one.
void TestMergeCopy::addedPairsAreCopiedToo_data() {
    QTest::addColumn<int>("workers");
    QTest::newRow("one worker") << 1;
    if (BatchJob::maxWorkers() > 1)
        QTest::newRow("two workers") << 2;
}

// Pairs added during the run are checked as the run's own: those whose parts are alike are
// copied, the others encoded.
void TestMergeCopy::addedPairsAreCopiedToo() {
    QFETCH(int, workers);
    RunDir run;
    MergeOptions o;
    o.folder = run.path() + QStringLiteral("/out");
    o.copyWhenPossible = true;
    o.workers = workers;
    o.firstSources = {m_intro};
    o.secondSources = {m_a};
    MergeJob job;
    // The DirectConnection runs the handler on the emitting thread as soon as pair 0 starts, so
    // the sources are added while the job is running. After the additions the firsts are intro and
    // small, and the seconds are a, b and small, which makes 2 × 3 = 6 pairs.
    connect(
        &job, &MergeJob::itemStarted, &job,
        [&](int pair) {
            if (pair != 0)
                return;
            job.addSources(false, {m_b, m_small});
            job.addSources(true, {m_small});
        },
        Qt::DirectConnection);
    QStringList made;
    connect(&job, &MergeJob::itemFinished, &job,
            [&](int, const QString &, const QString &output, const QString &, const ItemDetail &detail) {
                // Each entry is the output file name plus the streams text, the same
                // copied/encoded text the command line prints.
                made << QFileInfo(output).fileName() + u'\t' + detail.streams;
            });
    QVERIFY(job.start(o));
    // Idle means the run has ended. wait() then joins the job's work, and sendPostedEvents
    // delivers any itemFinished calls still queued for this thread before `made` is read.
    QTRY_COMPARE_WITH_TIMEOUT(job.state(), BatchJob::State::Idle, 120000);
    job.wait();
    QCoreApplication::sendPostedEvents();
    made.sort();
    const QString copied = QStringLiteral("\t流复制，未重新编码");
    const QString encoded = QStringLiteral("\t重新编码（画面参数不同）");
    // Names are first index, second index and second part's name. intro+a, intro+b and small+small
    // share one picture size and are copied; the other three mix 160x120 with 128x96 and are
    // encoded.
    QCOMPARE(made, (QStringList{"1_1_a.mp4" + copied, "1_2_b.mp4" + copied, "1_3_small.mp4" + encoded,
                                "2_1_a.mp4" + encoded, "2_2_b.mp4" + encoded, "2_3_small.mp4" + copied}));
    // Every output, copied or encoded, must hold both parts' frames: 2 × 30 = 60.
    for (const QString &name : filesIn(o.folder))
        QCOMPARE(frames(o.folder + u'/' + name), 60);
}

QTEST_GUILESS_MAIN(TestMergeCopy)
#include "test_merge_copy.moc"
