// The three jobs over a corpus of the videos people have (made by GStreamer, mkvmerge and
// ffmpeg at test time), run through yanzhou-cli and checked with ffprobe: every output
// decodes without an error, lasts as long as its source, is shown the same way up with the
// same size and keeps the tracks its container can hold; every source that is no video
// fails with a status that says so.
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace yz::test;

namespace {

const QString kDone = QStringLiteral("任务完成");
const QString kClipDone = QStringLiteral(">任务完成<");
const QString kNotVideo = QStringLiteral("不是视频文件");

/// What ffprobe sees in a file.
struct Seen {
    bool read = false;
    double duration = -1;
    QSize shown; // after the display matrix
    int rotation = 0;
    int video = 0, audio = 0, subtitles = 0, attachments = 0;
    QString videoCodec;
};

Seen see(const QString &path) {
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_format", "-show_streams", "-of", "json", path});
    p.waitForFinished(60000);
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    Seen seen;
    if (!root.contains("format"))
        return seen;
    seen.read = true;
    seen.duration = root["format"].toObject()["duration"].toString().toDouble();
    for (const QJsonValue &v : root["streams"].toArray()) {
        const QJsonObject s = v.toObject();
        const QString type = s["codec_type"].toString();
        if (type == "video" && s["disposition"].toObject()["attached_pic"].toInt() == 0) {
            if (seen.video++ == 0) {
                seen.videoCodec = s["codec_name"].toString();
                for (const QJsonValue &side : s["side_data_list"].toArray())
                    seen.rotation = side.toObject()["rotation"].toInt(seen.rotation);
                seen.shown = QSize(s["width"].toInt(), s["height"].toInt());
                if (std::abs(seen.rotation) % 180 == 90)
                    seen.shown.transpose();
            }
        } else if (type == "audio") {
            ++seen.audio;
        } else if (type == "subtitle") {
            ++seen.subtitles;
        } else if (type == "attachment") {
            ++seen.attachments;
        }
    }
    return seen;
}

/// The decoder's complaints about a file (empty when every packet decodes).
QString decodeErrors(const QString &path) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Each frame with its own time stamp: the null muxer's frame-rate grid would otherwise
    // complain of variable-rate timing that the file itself gets right.
    p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-nostdin", "-i", path, "-enc_time_base", "-1",
                                       "-fps_mode", "passthrough", "-f", "null", "-"});
    p.waitForFinished(120000);
    const QString text = QString::fromUtf8(p.readAll()).trimmed();
    return p.exitCode() == 0 ? text : QStringLiteral("exit %1: %2").arg(p.exitCode()).arg(text);
}

/// The CLI's result lines by source path: status, output.
QHash<QString, QStringList> resultsBySource(const CliRun &run) {
    QHash<QString, QStringList> results;
    for (const QString &line : run.lines()) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() >= 3)
            results.insert(fields.at(2), fields);
    }
    return results;
}

bool sameShownSize(QSize a, QSize b) {
    // An encode rounds odd sides down to even ones.
    return std::abs(a.width() - b.width()) <= 1 && std::abs(a.height() - b.height()) <= 1;
}

// The corpus's files that are no video, and those that are.
const QStringList kNotVideos = {"sound_only.mp4", "empty.mp4", "truncated.mp4", "picture.mp4"};

} // namespace

class TestCorpus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void convert_data();
    void convert();
    void merge();
    void clip();
    void clipIntoWmv();

private:
    QString file(const QString &name) const { return m_dir.path() + "/corpus/" + name; }
    QStringList videos() const;

    QTemporaryDir m_dir;
    QStringList m_names;
    RunDir *m_run = nullptr;
};

void TestCorpus::initTestCase() {
    QVERIFY(m_dir.isValid());
    QProcess p;
    p.start(QStringLiteral("bash"), {QStringLiteral(CORPUS_SCRIPT), m_dir.path() + "/corpus"});
    QVERIFY(p.waitForFinished(300000));
    QCOMPARE(p.exitCode(), 0);
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        m_names.append(line.section(u' ', 0, 0));
    const QString missing = QString::fromUtf8(p.readAllStandardError()).trimmed();
    if (!missing.isEmpty())
        qWarning("%s", qPrintable(missing));
    QVERIFY2(m_names.size() >= 10, "the corpus tools (gst-launch-1.0, mkvmerge) are missing");
    static RunDir run;
    m_run = &run;
}

QStringList TestCorpus::videos() const {
    QStringList list;
    for (const QString &name : m_names) {
        if (!kNotVideos.contains(name))
            list.append(name);
    }
    return list;
}

void TestCorpus::convert_data() {
    QTest::addColumn<QString>("format");
    for (const char *format : {"mp4", "mkv", "mov", "flv", "ts", "wmv", "mp3"})
        QTest::newRow(format) << QString::fromLatin1(format);
}

void TestCorpus::convert() {
    QFETCH(QString, format);
    const QString into = m_dir.path() + "/convert_" + format;
    QStringList args{"convert", "--format", format, "--into", into};
    for (const QString &name : m_names)
        args.append(file(name));
    const CliRun run = runCli(args, *m_run, 600000);
    const QHash<QString, QStringList> results = resultsBySource(run);

    for (const QString &name : m_names) {
        const QString source = file(name);
        const QStringList result = results.value(source);
        QVERIFY2(result.size() >= 3, qPrintable(name + ": no result line in\n" + run.out + run.err));
        const Seen in = see(source);
        const bool audioTarget = format == "mp3";
        // A sound-only file becomes a sound-only file of any format.
        const bool soundOnly = in.video == 0 && in.audio > 0;
        const bool convertible = audioTarget || soundOnly ? in.audio > 0 : !kNotVideos.contains(name);
        if (!convertible) {
            QVERIFY2(result.at(0) == kNotVideo, qPrintable(name + ": " + result.join(u' ')));
            continue;
        }
        QVERIFY2(result.at(0) == kDone, qPrintable(name + " into " + format + ": " + result.join(u' ')));
        const QString output = result.at(1);
        QVERIFY2(decodeErrors(output).isEmpty(), qPrintable(name + ": " + decodeErrors(output)));
        const Seen out = see(output);
        // ASF counts its length in whole milliseconds from a preroll: a little more leeway.
        const double tolerance = format == "wmv" ? 0.15 : 0.1;
        QVERIFY2(
            std::abs(out.duration - in.duration) <= tolerance,
            qPrintable(QStringLiteral("%1: %2 s from %3 s").arg(name).arg(out.duration).arg(in.duration)));
        if (audioTarget || soundOnly) {
            QCOMPARE(out.video, 0);
            QCOMPARE(out.audio, 1);
            continue;
        }
        QVERIFY2(sameShownSize(out.shown, in.shown),
                 qPrintable(QStringLiteral("%1: shown %2x%3, source %4x%5")
                                .arg(name)
                                .arg(out.shown.width())
                                .arg(out.shown.height())
                                .arg(in.shown.width())
                                .arg(in.shown.height())));
        QCOMPARE(out.video, 1);
        // Every audio track where the container holds several; FLV holds one.
        QCOMPARE(out.audio, format == "flv" ? std::min(in.audio, 1) : in.audio);
        const bool subtitlesKept = format == "mkv" || format == "mp4" || format == "mov";
        QCOMPARE(out.subtitles, subtitlesKept ? in.subtitles : 0);
        QCOMPARE(out.attachments, format == "mkv" ? in.attachments : 0);
        // A copy where the container takes the stream as it is: an H.264 source stays H.264.
        if (in.videoCodec == "h264")
            QCOMPARE(out.videoCodec, QStringLiteral("h264"));
    }
}

void TestCorpus::merge() {
    // A portrait first part: every pair is shown upright at its size; an odd-sized first part
    // gives even sides. Second parts of every kind, those that are no video failing by name.
    const QString into = m_dir.path() + "/merge";
    for (const QString &first : {QStringLiteral("portrait.mp4"), QStringLiteral("odd.mp4")}) {
        if (!m_names.contains(first))
            QSKIP("the corpus lacks a first part");
        QStringList args{"merge",   "--format",  "mp4",     "--into", into + "_" + first,
                         "--first", file(first), "--second"};
        const QStringList seconds = {"gst.mp4", "portrait.mp4",   "web.webm",     "camera.avi",
                                     "odd.mp4", "sound_only.mp4", "truncated.mp4"};
        int pairs = 0;
        for (const QString &name : seconds) {
            if (m_names.contains(name)) {
                args.append(file(name));
                ++pairs;
            }
        }
        const CliRun run = runCli(args, *m_run, 600000);
        const Seen firstSeen = see(file(first));
        const QSize expected(firstSeen.shown.width() / 2 * 2, firstSeen.shown.height() / 2 * 2);
        for (const QString &line : run.lines()) {
            const QStringList fields = line.split(u'\t');
            QVERIFY2(fields.size() >= 3, qPrintable(line));
            const QString second = fields.at(2).section(u'+', -1);
            if (kNotVideos.contains(second.section(u'/', -1))) {
                QVERIFY2(fields.at(0) == kNotVideo, qPrintable(line));
                continue;
            }
            QVERIFY2(fields.at(0) == kDone, qPrintable(line));
            QVERIFY2(decodeErrors(fields.at(1)).isEmpty(), qPrintable(decodeErrors(fields.at(1))));
            const Seen out = see(fields.at(1));
            QCOMPARE(out.shown, expected);
            QCOMPARE(out.rotation, 0);
            const double length = firstSeen.duration + see(second).duration;
            QVERIFY2(std::abs(out.duration - length) <= 0.2,
                     qPrintable(
                         QStringLiteral("%1: %2 s, expected %3 s").arg(line).arg(out.duration).arg(length)));
        }
        QCOMPARE(run.lines().size(), pairs);
    }
}

void TestCorpus::clip() {
    // A horizontal flip over every kind of source: the output is shown as the source is
    // (a portrait clip stays portrait), and a source that is no video fails by name.
    const QString into = m_dir.path() + "/clip";
    QStringList args{"clip", "--format", "mp4", "--into", into, "--hflip"};
    for (const QString &name : m_names)
        args.append(file(name));
    const CliRun run = runCli(args, *m_run, 600000);
    const QHash<QString, QStringList> results = resultsBySource(run);
    for (const QString &name : m_names) {
        const QStringList result = results.value(file(name));
        QVERIFY2(result.size() >= 3, qPrintable(name + ": no result line in\n" + run.out + run.err));
        if (kNotVideos.contains(name)) {
            QVERIFY2(result.at(0) == kNotVideo, qPrintable(name + ": " + result.join(u' ')));
            continue;
        }
        QVERIFY2(result.at(0) == kClipDone, qPrintable(name + ": " + result.join(u' ')));
        const Seen in = see(file(name));
        const Seen out = see(result.at(1));
        QVERIFY2(decodeErrors(result.at(1)).isEmpty(), qPrintable(name + ": " + decodeErrors(result.at(1))));
        QVERIFY2(sameShownSize(out.shown, in.shown),
                 qPrintable(QStringLiteral("%1: shown %2x%3, source %4x%5")
                                .arg(name)
                                .arg(out.shown.width())
                                .arg(out.shown.height())
                                .arg(in.shown.width())
                                .arg(in.shown.height())));
        QVERIFY2(
            std::abs(out.duration - in.duration) <= 0.15,
            qPrintable(QStringLiteral("%1: %2 s from %3 s").arg(name).arg(out.duration).arg(in.duration)));
    }
}

void TestCorpus::clipIntoWmv() {
    // WMV takes H.264 only with start codes: a copied and an encoded picture both decode.
    const QString into = m_dir.path() + "/clip_wmv";
    for (const QStringList &edit : {QStringList{"--mute"}, QStringList{"--vflip"}}) {
        const CliRun run = runCli(QStringList{"clip", "--format", "wmv", "--into", into} + edit +
                                      QStringList{file("gst.mp4"), file("web.webm")},
                                  *m_run, 600000);
        QCOMPARE(run.lines().size(), 2);
        for (const QString &line : run.lines()) {
            const QStringList fields = line.split(u'\t');
            QVERIFY2(fields.at(0) == kClipDone, qPrintable(line));
            QVERIFY2(decodeErrors(fields.at(1)).isEmpty(),
                     qPrintable(line + ": " + decodeErrors(fields.at(1))));
        }
    }
}

QTEST_GUILESS_MAIN(TestCorpus)
#include "test_corpus.moc"
