// Media as other programs write it (XviD-style AVIs, DVD VOBs, PAL DV, covers, MP4s cut by a
// stream copy, files with two video tracks, AVIs with dropped frames, files cut off), through
// the three jobs of the command line: no such file may come out wrong while its row says done,
// and no source may be deleted after such a result.

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cmath>

using namespace yz::test;

namespace {

// Runs a program of the system; returns its exit code (-1 when it could not run).
int runProgram(const QString &program, const QStringList &args, QString *output = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return -1;
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool ffmpeg(const QStringList &args) {
    int code = -1;
    runFfmpeg(QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                          QStringLiteral("error"), QStringLiteral("-y")} +
                  args,
              &code);
    return code == 0;
}

QString ffprobePath() {
    return QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
}

// ffprobe's streams and format of a file; with `countFrames` every stream's decoded frames.
QJsonObject probe(const QString &path, bool countFrames = false) {
    QStringList args{QStringLiteral("-v"),           QStringLiteral("error"),
                     QStringLiteral("-show_format"), QStringLiteral("-show_streams"),
                     QStringLiteral("-of"),          QStringLiteral("json")};
    if (countFrames)
        args << QStringLiteral("-count_frames");
    QString out;
    runProgram(ffprobePath(), args << path, &out);
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

QList<QJsonObject> streamsOf(const QJsonObject &probed, const QString &type) {
    QList<QJsonObject> found;
    for (const QJsonValue &v : probed.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject s = v.toObject();
        if (s.value(QStringLiteral("codec_type")).toString() == type)
            found.append(s);
    }
    return found;
}

bool isCover(const QJsonObject &stream) {
    return stream.value(QStringLiteral("disposition"))
               .toObject()
               .value(QStringLiteral("attached_pic"))
               .toInt() == 1;
}

// The moving video streams (covers left out).
QList<QJsonObject> videosOf(const QJsonObject &probed) {
    QList<QJsonObject> videos = streamsOf(probed, QStringLiteral("video"));
    videos.removeIf(isCover);
    return videos;
}

double number(const QJsonObject &o, const char *key) {
    return o.value(QLatin1String(key)).toString().toDouble();
}

// Width over height of the first video as a player shows it.
double shownAspect(const QString &path) {
    const QList<QJsonObject> videos = videosOf(probe(path));
    if (videos.isEmpty())
        return 0;
    const QJsonObject &v = videos.first();
    double w = v.value(QStringLiteral("width")).toInt();
    const QStringList sar = v.value(QStringLiteral("sample_aspect_ratio")).toString().split(u':');
    if (sar.size() == 2 && sar.at(0).toInt() > 0 && sar.at(1).toInt() > 0)
        w = w * sar.at(0).toInt() / sar.at(1).toInt();
    return w / v.value(QStringLiteral("height")).toInt();
}

int decodedFrames(const QString &path) {
    const QList<QJsonObject> videos = videosOf(probe(path, true));
    return videos.isEmpty() ? -1 : number(videos.first(), "nb_read_frames");
}

// One result line of the command line: STATUS, OUTPUT, SOURCE, REASON, STREAMS.
QStringList fields(const CliRun &run, int line = 0) {
    return run.lines().value(line).split(u'\t');
}

} // namespace

class TestForeignMedia : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void copiesIntoMatroska_data();
    void copiesIntoMatroska();
    void soundOnlyConverts_data();
    void soundOnlyConverts();
    void soundOnlyRefusedWithReason_data();
    void soundOnlyRefusedWithReason();
    void shapeKept_data();
    void shapeKept();
    void coverKeptOrReported_data();
    void coverKeptOrReported();
    void editListHonoured_data();
    void editListHonoured();
    void everyVideoTrackKept_data();
    void everyVideoTrackKept();
    void droppedFramesKeepTheLength_data();
    void droppedFramesKeepTheLength();
    void cutOffSourceFails_data();
    void cutOffSourceFails();
    void truncatedOutputMadeAgain_data();
    void truncatedOutputMadeAgain();
    void mergeKeepsEveryPartsShape_data();
    void mergeKeepsEveryPartsShape();

private:
    QString media(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

void TestForeignMedia::initTestCase() {
    QVERIFY(m_dir.isValid());
    if (ffprobePath().isEmpty())
        QSKIP("ffprobe is not installed");
    const QString tone = QStringLiteral("sine=frequency=440:sample_rate=48000:duration=3");
    // XviD's way: MPEG-4 part 2 with B-frames in an AVI, which stores no presentation times.
    QVERIFY(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3", "-f", "lavfi", "-i", tone,
                    "-c:v", "mpeg4", "-vtag", "XVID", "-bf", "2", "-q:v", "5", "-c:a", "ac3",
                    media("xvid.avi")}));
    // A 16:9 PAL DVD VOB of a still picture: several small frames share a packet, and only the
    // first of them has a time.
    QVERIFY(ffmpeg({"-f", "lavfi", "-i", "color=c=blue:size=720x576:rate=25:duration=2", "-f", "lavfi", "-i",
                    tone, "-t", "2", "-target", "pal-dvd", "-aspect", "16:9", media("dvd.vob")}));
    // A PAL DV camcorder recording (4:3, pixels of 16:15), as a capture tool puts it in an AVI.
    QVERIFY(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=2", "-f", "lavfi", "-i", tone,
                    "-t", "2", "-target", "pal-dv", media("camera.dv")}));
    QVERIFY(ffmpeg({"-i", media("camera.dv"), "-c", "copy", media("camera.avi")}));
    // A GStreamer MKV: timestamps on every packet.
    QVERIFY(runProgram(QStringLiteral("gst-launch-1.0"),
                       {"-q", "videotestsrc", "num-buffers=50", "!",
                        "video/x-raw,width=320,height=240,framerate=25/1", "!", "x264enc", "!", "h264parse",
                        "!", "matroskamux", "!", "filesink", "location=" + media("gst.mkv")}) == 0);
    // Sound only, as music tools write it.
    QVERIFY(ffmpeg({"-f", "lavfi", "-i", tone, "-c:a", "aac", media("song.m4a")}));
    // A video with a cover picture marked as such.
    QVERIFY(makeClip(media("plain.mp4"), 2.0));
    QVERIFY(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x64", "-frames:v", "1", media("cover.png")}));
    QVERIFY(ffmpeg({"-i", media("plain.mp4"), "-i", media("cover.png"), "-map", "0", "-map", "1", "-c",
                    "copy", "-disposition:v:1", "attached_pic", media("covered.mp4")}));
    // An MP4 cut by a stream copy between key frames: its edit list hides the frames before
    // the cut, 35 of them.
    QVERIFY(makeClip(media("long.mp4"), 6.0, QSize(160, 120), QStringLiteral("yuv420p"), true,
                     {"-c:v", "libx264", "-g", "50", "-c:a", "aac"}));
    QVERIFY(ffmpeg({"-ss", "1.4", "-i", media("long.mp4"), "-c", "copy", "-t", "3", media("cut.mp4")}));
    // Two video tracks, as mkvmerge joins two recordings of one scene.
    QVERIFY(makeClip(media("angle1.mkv"), 1.0));
    QVERIFY(makeClip(media("angle2.mkv"), 1.0, QSize(160, 120), QStringLiteral("yuv420p"), false));
    QVERIFY(runProgram(QStringLiteral("mkvmerge"),
                       {"-q", "-o", media("angles.mkv"), media("angle1.mkv"), media("angle2.mkv")}) == 0);
    // An AVI of a capture card that dropped frames: 23 pictures over 6 s at 25 frames a second.
    QVERIFY(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=6", "-vf",
                    "select='not(mod(n\\,7))+eq(n\\,149)'", "-fps_mode", "passthrough", "-c:v", "cinepak",
                    media("dropped.avi")}));
}

void TestForeignMedia::copiesIntoMatroska_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("job");
    for (const char *name : {"xvid.avi", "dvd.vob", "gst.mkv"}) {
        QTest::addRow("convert %s", name)
            << QString::fromUtf8(name) << QStringList{"convert", "--format", "mkv"};
        QTest::addRow("clip %s", name)
            << QString::fromUtf8(name) << QStringList{"clip", "--format", "mkv", "--grey"};
    }
}

// Matroska refuses packets without a time; the copy makes them up, and changes nothing for a
// file that has them all.
void TestForeignMedia::copiesIntoMatroska() {
    QFETCH(QString, source);
    QFETCH(QStringList, job);
    RunDir run;
    const QString out = run.path() + QStringLiteral("/out");
    const CliRun r = runCli(job + QStringList{"--into", out, media(source)}, run);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(fields(r).value(0).contains(QStringLiteral("任务完成")), qPrintable(r.out + r.err));
    const QString made = fields(r).value(1);
    QCOMPARE(decodedFrames(made), decodedFrames(media(source)));
    QVERIFY(std::abs(mediaDuration(made) - mediaDuration(media(source))) < 0.1);
}

void TestForeignMedia::soundOnlyConverts_data() {
    QTest::addColumn<QString>("format");
    for (const char *format : {"mp4", "mkv", "mov", "flv", "ts", "wmv", "mp3"})
        QTest::newRow(format) << QString::fromUtf8(format);
}

void TestForeignMedia::soundOnlyConverts() {
    QFETCH(QString, format);
    RunDir run;
    const QString out = run.path() + QStringLiteral("/out");
    const CliRun r = runCli({"convert", "--format", format, "--into", out, media("song.m4a")}, run);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(fields(r).value(0).contains(QStringLiteral("任务完成")), qPrintable(r.out + r.err));
    const QJsonObject made = probe(out + QStringLiteral("/song.") + format);
    QCOMPARE(streamsOf(made, QStringLiteral("audio")).size(), 1);
    QVERIFY(videosOf(made).isEmpty());
    QVERIFY(std::abs(number(made.value(QStringLiteral("format")).toObject(), "duration") - 3) < 0.2);
    if (format != QLatin1String("mp3"))
        QVERIFY2(fields(r).value(4).contains(QStringLiteral("没有视频画面")), qPrintable(r.out));
}

void TestForeignMedia::soundOnlyRefusedWithReason_data() {
    QTest::addColumn<QStringList>("job");
    QTest::newRow("merge") << QStringList{"merge", "--first", "SOURCE", "--second", "OTHER"};
    QTest::newRow("clip chain") << QStringList{"clip", "--grey", "SOURCE"};
    QTest::newRow("clip one pass") << QStringList{"clip", "--one-pass", "--grey", "SOURCE"};
}

// Merge and clip need a picture: they refuse a sound-only file, saying why.
void TestForeignMedia::soundOnlyRefusedWithReason() {
    QFETCH(QStringList, job);
    RunDir run;
    job.replaceInStrings(QStringLiteral("SOURCE"), media("song.m4a"));
    job.replaceInStrings(QStringLiteral("OTHER"), media("plain.mp4"));
    const CliRun r = runCli(job + QStringList{"--into", run.path() + QStringLiteral("/out")}, run);
    QCOMPARE(fields(r).value(0), QStringLiteral("不是视频文件"));
    QCOMPARE(fields(r).value(3), QStringLiteral("文件里没有视频画面"));
}

void TestForeignMedia::shapeKept_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("aspect");
    for (const char *format : {"mp4", "mkv", "flv", "mov"}) {
        QTest::addRow("16:9 DVD into %s", format) << "dvd.vob" << QString::fromUtf8(format) << 16.0 / 9;
        QTest::addRow("PAL DV into %s", format) << "camera.avi" << QString::fromUtf8(format) << 4.0 / 3;
    }
}

// Pictures of pixels that are not square keep the shape they are shown with, and a source is
// deleted only after an output of that shape.
void TestForeignMedia::shapeKept() {
    QFETCH(QString, source);
    QFETCH(QString, format);
    QFETCH(double, aspect);
    QVERIFY(std::abs(shownAspect(media(source)) - aspect) < 0.01);
    RunDir run;
    const QString copy = run.path() + QStringLiteral("/") + source;
    QVERIFY(QFile::copy(media(source), copy));
    const QString out = run.path() + QStringLiteral("/out");
    const CliRun r = runCli({"convert", "--format", format, "--into", out, "--delete-sources", copy}, run);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(fields(r).value(0).contains(QStringLiteral("任务完成")), qPrintable(r.out + r.err));
    QVERIFY2(std::abs(shownAspect(fields(r).value(1)) - aspect) < 0.02, qPrintable(fields(r).value(1)));
    QVERIFY2(!QFileInfo::exists(copy), qPrintable(r.out));
    if (source == QLatin1String("camera.avi") && format == QLatin1String("mkv"))
        QCOMPARE(videosOf(probe(fields(r).value(1))).value(0).value(QStringLiteral("codec_name")).toString(),
                 QStringLiteral("dvvideo")); // Matroska holds DV as it is

    const CliRun info = runCli({"info", media(source)}, run);
    QVERIFY2(info.out.contains(source == QLatin1String("dvd.vob") ? QStringLiteral("size=1024x576")
                                                                  : QStringLiteral("size=768x576")),
             qPrintable(info.out));
}

void TestForeignMedia::coverKeptOrReported_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("kept");
    QTest::newRow("MP4: a cover") << "mp4" << true;
    QTest::newRow("MKV: an attachment") << "mkv" << true;
    QTest::newRow("MOV: none") << "mov" << false;
    QTest::newRow("FLV: none") << "flv" << false;
}

void TestForeignMedia::coverKeptOrReported() {
    QFETCH(QString, format);
    QFETCH(bool, kept);
    RunDir run;
    const QString copy = run.path() + QStringLiteral("/covered.mp4");
    QVERIFY(QFile::copy(media("covered.mp4"), copy));
    const QString out = run.path() + QStringLiteral("/out");
    const CliRun r = runCli({"convert", "--format", format, "--into", out, "--delete-sources", copy}, run);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(fields(r).value(0).contains(QStringLiteral("任务完成")), qPrintable(r.out + r.err));
    const QJsonObject made = probe(fields(r).value(1));
    const QList<QJsonObject> pictures = streamsOf(made, QStringLiteral("video"));
    QCOMPARE(int(std::count_if(pictures.begin(), pictures.end(), isCover)), kept ? 1 : 0);
    QCOMPARE(videosOf(made).size(), 1);
    QCOMPARE(QFileInfo::exists(copy), !kept);
    if (!kept)
        QVERIFY2(fields(r).value(4).contains(QStringLiteral("容器放不下：封面 png")), qPrintable(r.out));
    QVERIFY(QDir(out).entryList(QDir::Files | QDir::Hidden).size() == 1); // no cover file left
}

void TestForeignMedia::editListHonoured_data() {
    QTest::addColumn<QString>("format");
    for (const char *format : {"mkv", "ts", "flv", "mp4"})
        QTest::newRow(format) << QString::fromUtf8(format);
}

// The frames the cut's edit list hides stay hidden: the output shows the 75 frames (3 s) the
// source shows, not the key frames' run-up before them.
void TestForeignMedia::editListHonoured() {
    QFETCH(QString, format);
    const int shown = decodedFrames(media("cut.mp4"));
    QVERIFY2(shown >= 75 && shown <= 79, qPrintable(QString::number(shown)));
    RunDir run;
    const QString out = run.path() + QStringLiteral("/out");
    const CliRun r = runCli({"convert", "--format", format, "--into", out, media("cut.mp4")}, run);
    QVERIFY2(fields(r).value(0).contains(QStringLiteral("任务完成")), qPrintable(r.out + r.err));
    QVERIFY(std::abs(decodedFrames(fields(r).value(1)) - shown) <= 1);
}

void TestForeignMedia::everyVideoTrackKept_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("tracks");
    QTest::newRow("MKV") << "mkv" << 2;
    QTest::newRow("MP4") << "mp4" << 2;
    QTest::newRow("MOV") << "mov" << 2;
    QTest::newRow("FLV holds one") << "flv" << 1;
}

void TestForeignMedia::everyVideoTrackKept() {
    QFETCH(QString, format);
    QFETCH(int, tracks);
    RunDir run;
    const QString out = run.path() + QStringLiteral("/out");
    const CliRun r = runCli({"convert", "--format", format, "--into", out, media("angles.mkv")}, run);
    QVERIFY2(fields(r).value(0).contains(QStringLiteral("任务完成")), qPrintable(r.out + r.err));
    QCOMPARE(videosOf(probe(fields(r).value(1))).size(), tracks);
    // The note names only what the container really cannot hold.
    QCOMPARE(fields(r).value(4).contains(QStringLiteral("容器放不下：视频")), tracks == 1);
}

void TestForeignMedia::droppedFramesKeepTheLength_data() {
    QTest::addColumn<QString>("format");
    for (const char *format : {"mp4", "mov", "flv", "mkv", "ts", "wmv"})
        QTest::newRow(format) << QString::fromUtf8(format);
}

// Within a frame (0.04 s) of the source's 6 s, from the first timestamp to the last.
void TestForeignMedia::droppedFramesKeepTheLength() {
    QFETCH(QString, format);
    const double length = mediaDuration(media("dropped.avi"));
    QVERIFY(std::abs(length - 6) < 0.05);
    RunDir run;
    const QString out = run.path() + QStringLiteral("/out");
    const CliRun r = runCli({"convert", "--format", format, "--into", out, media("dropped.avi")}, run);
    QVERIFY2(fields(r).value(0).contains(QStringLiteral("任务完成")), qPrintable(r.out + r.err));
    const QJsonObject made = probe(fields(r).value(1));
    const QJsonObject container = made.value(QStringLiteral("format")).toObject();
    const double start = format == QLatin1String("ts") ? 0 : number(container, "start_time");
    const double end = number(container, "duration") + (format == QLatin1String("ts") ? 0 : start);
    QVERIFY2(std::abs(end - length) <= 0.045 && start <= 0.045,
             qPrintable(QStringLiteral("start %1, end %2").arg(start).arg(end)));
}

void TestForeignMedia::cutOffSourceFails_data() {
    QTest::addColumn<QStringList>("job");
    QTest::newRow("convert") << QStringList{"convert", "--format", "mkv", "SOURCE"};
    QTest::newRow("clip chain") << QStringList{"clip", "--hflip", "SOURCE"};
    QTest::newRow("clip one pass") << QStringList{"clip", "--one-pass", "--hflip", "SOURCE"};
    QTest::newRow("merge") << QStringList{"merge", "--first", "OTHER", "--second", "SOURCE"};
}

// A download cut at 40 %: its index at the front still promises 8 s.
void TestForeignMedia::cutOffSourceFails() {
    QFETCH(QStringList, job);
    RunDir run;
    const QString whole = run.path() + QStringLiteral("/whole.mp4");
    QVERIFY(
        makeClip(whole, 8.0, QSize(160, 120), QStringLiteral("yuv420p"), true, {"-movflags", "+faststart"}));
    QFile file(whole);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString cut = run.path() + QStringLiteral("/cut.mp4");
    QVERIFY(writeFile(cut, file.read(file.size() * 4 / 10)));
    job.replaceInStrings(QStringLiteral("SOURCE"), cut);
    job.replaceInStrings(QStringLiteral("OTHER"), media("plain.mp4"));
    const QString out = run.path() + QStringLiteral("/out");
    const CliRun r = runCli(job + QStringList{"--into", out}, run);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(fields(r).value(0), QStringLiteral("不是视频文件"));
    QVERIFY2(fields(r).value(3).contains(QStringLiteral("不完整")), qPrintable(r.out));
    QVERIFY(QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestForeignMedia::truncatedOutputMadeAgain_data() {
    QTest::addColumn<QStringList>("job");
    QTest::newRow("convert") << QStringList{"convert", "--format", "mkv"};
    QTest::newRow("clip") << QStringList{"clip", "--format", "mkv", "--grey"};
    QTest::newRow("merge") << QStringList{"merge", "--format", "mkv", "--first", "OTHER", "--second"};
}

// An earlier output cut off after its header still states the whole length there; its last
// packet tells, and the resumed run makes it again.
void TestForeignMedia::truncatedOutputMadeAgain() {
    QFETCH(QStringList, job);
    RunDir run;
    const QString source = run.path() + QStringLiteral("/long.mp4");
    QVERIFY(QFile::copy(media("long.mp4"), source));
    job.replaceInStrings(QStringLiteral("OTHER"), media("plain.mp4"));
    const QStringList args =
        job + QStringList{source, "--into", run.path() + QStringLiteral("/out"), "--skip-done"};
    const CliRun first = runCli(args, run);
    QVERIFY(fields(first).value(0).contains(QStringLiteral("任务完成")));
    const QString output = fields(first).value(1);
    const double length = mediaDuration(output);
    QVERIFY(runCli(args, run).out.startsWith(QStringLiteral("已完成，跳过")));

    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(file.size() * 6 / 10));
    file.close();
    QVERIFY(std::abs(mediaDuration(output) - length) < 0.1); // the header still states it all
    const CliRun again = runCli(args, run);
    QVERIFY(fields(again).value(0).contains(QStringLiteral("任务完成")));
    QCOMPARE(fields(again).value(1), output);
    // Every picture again (the stated length also holds the sound's last frame).
    QVERIFY(std::abs(decodedFrames(output) - length * 25) <= 1.5);
}

void TestForeignMedia::mergeKeepsEveryPartsShape_data() {
    QTest::addColumn<QStringList>("lists");
    QTest::addColumn<QSize>("target");
    QTest::newRow("portrait second part into landscape")
        << QStringList{"--first", "LANDSCAPE", "--second", "PORTRAIT"} << QSize(320, 180);
    QTest::newRow("landscape second part into portrait")
        << QStringList{"--first", "PORTRAIT", "--second", "LANDSCAPE"} << QSize(180, 320);
    QTest::newRow("joined first list")
        << QStringList{"--join-first", "--first", "LANDSCAPE", "PORTRAIT", "--second", "LANDSCAPE"}
        << QSize(320, 180);
}

// A white square on black in both parts: wherever a part lies in the output, its square is
// still as wide as it is high.
void TestForeignMedia::mergeKeepsEveryPartsShape() {
    QFETCH(QStringList, lists);
    QFETCH(QSize, target);
    RunDir run;
    const auto square = [&](const QString &name, QSize size) {
        const QString path = run.path() + u'/' + name;
        const bool made = ffmpeg({"-f", "lavfi", "-i",
                                  QStringLiteral("color=c=black:size=%1x%2:rate=25:duration=1")
                                      .arg(size.width())
                                      .arg(size.height()),
                                  "-vf", "drawbox=x=(iw-80)/2:y=(ih-80)/2:w=80:h=80:color=white:t=fill",
                                  "-pix_fmt", "yuv420p", path});
        return made ? path : QString();
    };
    lists.replaceInStrings(QStringLiteral("LANDSCAPE"), square(QStringLiteral("land.mp4"), QSize(320, 180)));
    lists.replaceInStrings(QStringLiteral("PORTRAIT"), square(QStringLiteral("port.mp4"), QSize(180, 320)));
    const CliRun r = runCli(QStringList{"merge"} + lists + QStringList{"--into", run.path() + "/out"}, run);
    QVERIFY2(fields(r).value(0).contains(QStringLiteral("任务完成")), qPrintable(r.out + r.err));
    const QString made = fields(r).value(1);
    QCOMPARE(videosOf(probe(made)).value(0).value(QStringLiteral("width")).toInt(), target.width());
    // One picture of each second of the output: the first part's and the second part's.
    for (const double at : {0.5, 1.5}) {
        QString raw;
        QProcess p;
        p.start(ffmpegPath(), {"-v", "error", "-ss", QString::number(at), "-i", made, "-frames:v", "1", "-f",
                               "rawvideo", "-pix_fmt", "gray", "-"});
        QVERIFY(p.waitForFinished(60000));
        const QByteArray pixels = p.readAllStandardOutput();
        QCOMPARE(pixels.size(), target.width() * target.height());
        int left = target.width(), right = -1, top = target.height(), bottom = -1;
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x)
                if (quint8(pixels.at(y * target.width() + x)) > 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        const int w = right - left + 1;
        const int h = bottom - top + 1;
        QVERIFY2(h > 10 && std::abs(w - h) <= 2,
                 qPrintable(QStringLiteral("%1x%2 at %3 s").arg(w).arg(h).arg(at)));
        // Centred.
        QVERIFY(std::abs((left + right) - target.width()) <= 3 &&
                std::abs((top + bottom) - target.height()) <= 3);
    }
}

QTEST_GUILESS_MAIN(TestForeignMedia)
#include "test_foreign_media.moc"
