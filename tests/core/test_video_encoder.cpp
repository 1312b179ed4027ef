// The encoder part of the encode lines, for libx264 and each hardware encoder, and how the
// hardware encoders are found: listed by the tool, confirmed by a trial frame, kept per binary.

#include "support/test_support.h"
#include "tool/run_directory.h"
#include "tool/video_encoder.h"

#include <QFile>
#include <QTest>

using namespace yz;
using namespace yz::test;

// Registering VideoEncoder as a metatype lets it be a QTest column and come back by value through
// QFETCH.
Q_DECLARE_METATYPE(yz::VideoEncoder)

namespace {

// Builds an encoder by name with the given speed and quality, passing empty strings through
// unchanged. Only a Vaapi encoder gets a device path, so every vaapi row expects -vaapi_device
// /dev/dri/renderD128 in front of its first -i, while the other kinds carry no device option.
VideoEncoder encoder(const QString &name, const QString &speed = QString(),
                     const QString &quality = QString()) {
    EncoderSettings settings;
    settings.speed = speed;
    settings.quality = quality;
    VideoEncoder e = VideoEncoder::named(name, settings);
    if (e.kind == VideoEncoder::Kind::Vaapi)
        e.device = QStringLiteral("/dev/dri/renderD128");
    return e;
}

// Returns the log split into one entry per non-empty line. A missing or unreadable file gives an
// empty list, which is how choice() shows that the tool was never run.
QStringList logged(const QString &log) {
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The fake tool's staged encoders for one test, taken back at its end.
class StagedEncoders {
public:
    // Names are comma-separated, as the tests pass them. forgetHardwareEncoders runs after the
    // variables are set, so the answer kept in this process from an earlier test is not what the
    // next lookup sees.
    StagedEncoders(const QByteArray &listed, const QByteArray &failing, bool anyDevice = true) {
        qputenv("FAKE_TOOL_ENCODERS", listed);
        qputenv("FAKE_TOOL_FAILING_ENCODERS", failing);
        if (anyDevice)
            qputenv("YANZHOU_HW_TRIALS", "all");
        forgetHardwareEncoders();
    }
    // Also unsets FAKE_TOOL_LOG, which the tests set themselves before building this object. It
    // forgets the kept answer again, so no later test inherits this test's staged encoders.
    ~StagedEncoders() {
        qunsetenv("FAKE_TOOL_ENCODERS");
        qunsetenv("FAKE_TOOL_FAILING_ENCODERS");
        qunsetenv("YANZHOU_HW_TRIALS");
        qunsetenv("FAKE_TOOL_LOG");
        forgetHardwareEncoders();
    }
};

} // namespace

// Each private slot is a test case; a slot with a _data twin runs once per row that the twin adds.
class TestVideoEncoder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lines_data();
    void lines();
    void classicLinesUnchanged();
    void linesTheToolTakes_data();
    void linesTheToolTakes();
    void listing();
    void discovery();
    void choice();
    void fallbackPerItem();
    void settingValues();
};

// The rows pair a line shape with an encoder kind and show where that kind's options land: after
// an existing codec option, before the output's -y, or inside the filter chain or graph.
void TestVideoEncoder::lines_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<VideoEncoder>("encoder");
    QTest::addColumn<QString>("expected");

    // None of these lines names an encoder option except piece and soundGraph (-vcodec h264) and
    // perStream (-c:0 libx264); those are the spots that get rewritten.
    const QString filter = QStringLiteral(R"( -i "in.mkv" -vf hflip -y "out.mkv")");
    const QString trim = QStringLiteral(R"( -ss 1.5 -i "in.mkv" -t 2 -sn -y "out.mkv")");
    const QString piece =
        QStringLiteral(R"( -i "a.mp4" -vf scale=trunc(iw/2)*2:trunc(ih/2)*2 -vcodec h264 )"
                       R"(-pix_fmt yuv420p -color_range tv -r 25 -map 0:v:0 -an -y "1.mkv")");
    const QString delogo =
        QStringLiteral(R"( -i "in.mkv" -filter_complex "delogo=x=1:y=2:w=3:h=4:show=0" -y "out.mkv")");
    // The picture leaves this graph at [outo] and is picked by -map; the sound leaves at [outa].
    const QString blur =
        QStringLiteral(R"( -i "in.mkv" -filter_complex "[0:v]scale=8x6[a1];[0:v][a1]overlay=x=1:y=1 [outo];)"
                       R"([0:a]atempo=1.0[outa]" -map "[outo]" -map "[outa]" -y "out.mkv")");
    const QString perStream = QStringLiteral(
        R"( -i "a.avi" -map 0:0 -map 0:1 -c:0 libx264 -pix_fmt:0 yuv420p -filter:0 yadif -c:1 aac -y "a.mp4")");
    // The graph here mixes only sound, while the picture is mapped straight from 0:v:0.
    const QString soundGraph =
        QStringLiteral(R"( -ss 1 -i "s.mp4" -i "m.mp3" -filter_complex "[0:a][1:a]amix[mixed]" )"
                       R"(-map 0:v:0 -map "[mixed]" -t 3 -vcodec h264 -y "o.mp4")");

    const VideoEncoder fast = encoder(encoderNames::Software, QStringLiteral("fast"), QStringLiteral("20"));
    // No speed is given, so the vaapi rows carry no preset; quality 25 becomes -rc_mode:v CQP
    // -qp:v 25.
    const VideoEncoder vaapi = encoder(encoderNames::Vaapi, QString(), QStringLiteral("25"));
    // Speed slow turns into -preset:v p5, and quality 23 into -rc:v vbr -cq:v 23 -b:v 0, as the
    // nvenc rows show.
    const VideoEncoder nvenc = encoder(encoderNames::Nvenc, QStringLiteral("slow"), QStringLiteral("23"));
    // Speed ultrafast turns into -preset:v veryfast; with no quality, the qsv rows carry no
    // quality option.
    const VideoEncoder qsv = encoder(encoderNames::Qsv, QStringLiteral("ultrafast"));

    QTest::newRow("libx264, a filter")
        << filter << fast
        << QStringLiteral(R"( -i "in.mkv" -vf hflip -c:v libx264 -preset:v fast )"
                          R"(-crf:v 20 -y "out.mkv")");
    // With no speed there is no -preset; -c:v libx264 and the crf go just before the output's -y,
    // after -sn.
    QTest::newRow("libx264, the container's default")
        << trim << encoder(encoderNames::Software, QString(), QStringLiteral("18"))
        << QStringLiteral(R"( -ss 1.5 -i "in.mkv" -t 2 -sn -c:v libx264 )"
                          R"(-crf:v 18 -y "out.mkv")");
    // The existing -vcodec h264 is rewritten in place, with the preset and crf right after it;
    // -pix_fmt yuv420p stays.
    QTest::newRow("libx264, a merge piece")
        << piece << fast
        << QStringLiteral(R"( -i "a.mp4" -vf scale=trunc(iw/2)*2:trunc(ih/2)*2 )"
                          R"(-vcodec libx264 -preset:v fast -crf:v 20 -pix_fmt yuv420p )"
                          R"(-color_range tv -r 25 -map 0:v:0 -an -y "1.mkv")");
    // The stream specifier 0 from -c:0 carries over to -preset:0 and -crf:0, and the audio
    // stream's -c:1 aac is untouched.
    QTest::newRow("libx264, per stream")
        << perStream << fast
        << QStringLiteral(R"( -i "a.avi" -map 0:0 -map 0:1 -c:0 libx264 -preset:0 fast )"
                          R"(-crf:0 20 -pix_fmt:0 yuv420p -filter:0 yadif -c:1 aac -y "a.mp4")");
    // format=nv12,hwupload is appended to the existing -vf chain after a comma.
    QTest::newRow("vaapi, a filter") << filter << vaapi
                                     << QStringLiteral(
                                            R"( -vaapi_device /dev/dri/renderD128 -i "in.mkv" -vf )"
                                            R"(hflip,format=nv12,hwupload -c:v h264_vaapi -rc_mode:v CQP )"
                                            R"(-qp:v 25 -y "out.mkv")");
    // With no filter at all, a new -vf holding only the upload is added just before -c:v.
    QTest::newRow("vaapi, no filter")
        << trim << vaapi
        << QStringLiteral(R"( -vaapi_device /dev/dri/renderD128 -ss 1.5 -i "in.mkv" -t 2 )"
                          R"(-sn -vf format=nv12,hwupload -c:v h264_vaapi -rc_mode:v CQP )"
                          R"(-qp:v 25 -y "out.mkv")");
    // Unlike the libx264 piece row, the -pix_fmt yuv420p is gone here, and the upload joins the
    // scale chain.
    QTest::newRow("vaapi, a merge piece")
        << piece << vaapi
        << QStringLiteral(R"( -vaapi_device /dev/dri/renderD128 -i "a.mp4" -vf )"
                          R"(scale=trunc(iw/2)*2:trunc(ih/2)*2,format=nv12,hwupload )"
                          R"(-vcodec h264_vaapi -rc_mode:v CQP -qp:v 25 -color_range tv )"
                          R"(-r 25 -map 0:v:0 -an -y "1.mkv")");
    // With no output labels, the upload goes inside the quotes at the graph's end.
    QTest::newRow("vaapi, an unlabelled graph")
        << delogo << vaapi
        << QStringLiteral(R"( -vaapi_device /dev/dri/renderD128 -i "in.mkv" )"
                          R"(-filter_complex "delogo=x=1:y=2:w=3:h=4:show=0,format=nv12,)"
                          R"(hwupload" -c:v h264_vaapi -rc_mode:v CQP -qp:v 25 -y "out.mkv")");
    // The upload is a new chain from [outo] to a new label [hwup], and the picture's -map is
    // changed to [hwup]; the [outa] map stays.
    QTest::newRow("vaapi, a labelled graph")
        << blur << vaapi
        << QStringLiteral(
               R"( -vaapi_device /dev/dri/renderD128 -i "in.mkv" -filter_complex "[0:v]scale=8x6[a1];)"
               R"([0:v][a1]overlay=x=1:y=1 [outo];[0:a]atempo=1.0[outa];[outo]format=nv12,hwupload[hwup]" )"
               R"(-map "[hwup]" -map "[outa]" -c:v h264_vaapi -rc_mode:v CQP -qp:v 25 -y "out.mkv")");
    // -pix_fmt:0 is dropped and the upload is appended to -filter:0, which now follows the encoder
    // options.
    QTest::newRow("vaapi, per stream")
        << perStream << vaapi
        << QStringLiteral(R"( -vaapi_device /dev/dri/renderD128 -i "a.avi" -map 0:0 -map 0:1 )"
                          R"(-c:0 h264_vaapi -rc_mode:0 CQP -qp:0 25 -filter:0 )"
                          R"(yadif,format=nv12,hwupload -c:1 aac -y "a.mp4")");
    // Because the graph carries no picture, the upload goes into a new -vf instead of into the
    // graph.
    QTest::newRow("vaapi, a graph for the sound only")
        << soundGraph << vaapi
        << QStringLiteral(
               R"( -vaapi_device /dev/dri/renderD128 -ss 1 -i "s.mp4" -i "m.mp3" -filter_complex )"
               R"("[0:a][1:a]amix[mixed]" -map 0:v:0 -map "[mixed]" -t 3 -vf format=nv12,hwupload )"
               R"(-vcodec h264_vaapi -rc_mode:v CQP -qp:v 25 -y "o.mp4")");
    // An existing -pix_fmt yuv420p is kept as it is for nvenc.
    QTest::newRow("nvenc, a merge piece")
        << piece << nvenc
        << QStringLiteral(R"( -i "a.mp4" -vf scale=trunc(iw/2)*2:trunc(ih/2)*2 )"
                          R"(-vcodec h264_nvenc -preset:v p5 -rc:v vbr -cq:v 23 -b:v 0 )"
                          R"(-pix_fmt yuv420p -color_range tv -r 25 -map 0:v:0 -an -y "1.mkv")");
    // With no pixel format in the line, -pix_fmt:v yuv420p is added before -c:v.
    QTest::newRow("nvenc, a filter") << filter << nvenc
                                     << QStringLiteral(
                                            R"( -i "in.mkv" -vf hflip -pix_fmt:v yuv420p -c:v h264_nvenc )"
                                            R"(-preset:v p5 -rc:v vbr -cq:v 23 -b:v 0 -y "out.mkv")");
    // For qsv the existing pixel format is replaced in place by nv12.
    QTest::newRow("qsv, a merge piece")
        << piece << qsv
        << QStringLiteral(R"( -i "a.mp4" -vf scale=trunc(iw/2)*2:trunc(ih/2)*2 )"
                          R"(-vcodec h264_qsv -preset:v veryfast -pix_fmt nv12 -color_range tv )"
                          R"(-r 25 -map 0:v:0 -an -y "1.mkv")");
    // With no pixel format in the line, -pix_fmt:v nv12 is added before -c:v.
    QTest::newRow("qsv, no filter") << trim << qsv
                                    << QStringLiteral(
                                           R"( -ss 1.5 -i "in.mkv" -t 2 -sn -pix_fmt:v nv12 -c:v h264_qsv )"
                                           R"(-preset:v veryfast -y "out.mkv")");
}

// Compares token lists, with the expected text parsed by the same ArgLine::fromText, so only the
// parsed tokens must match, not the exact spacing of the text.
void TestVideoEncoder::lines() {
    QFETCH(QString, line);
    QFETCH(VideoEncoder, encoder);
    QFETCH(QString, expected);
    QCOMPARE(withEncoder(ArgLine::fromText(line), encoder).tokens(), ArgLine::fromText(expected).tokens());
}

// Lines that encode no picture stay as they are for every encoder, and every line stays as it
// is for libx264 at its own speed and quality.
void TestVideoEncoder::classicLinesUnchanged() {
    // Stream copy, audio only, -vn, a sound-only graph with the video copied, and another video
    // codec; encodesH264 must be false for each.
    const QStringList noPicture{
        QStringLiteral(R"( -i "a.mp4" -vcodec copy -y "b.mp4")"),
        QStringLiteral(R"( -threads 0 -i "a.mp4" -c copy -y "b.mkv")"),
        QStringLiteral(R"( -i "a.mp3" -af volume=-10dB -y "audio.mp3")"),
        QStringLiteral(R"( -i "a.mkv" -vn -y "a.mp4")"),
        QStringLiteral(
            R"( -i "a.mkv" -i "m.mp3" -filter_complex "[0:a][1:a]amix[a]" -map "[a]" -map 0:v -c:v copy )"
            R"(-c:a aac -y "b.mkv")"),
        QStringLiteral(R"( -i "a.avi" -vcodec mpeg4 -y "b.mp4")"),
    };
    for (const QString &text : noPicture) {
        const ArgLine line = ArgLine::fromText(text);
        QVERIFY2(!encodesH264(line), qPrintable(text));
        // Every name from hardwareEncoderNames plus libx264 is tried, so an encoder added to that
        // list is covered here too.
        const QStringList encoders = hardwareEncoderNames() << encoderNames::Software;
        for (const QString &name : encoders)
            QCOMPARE(withEncoder(line, encoder(name, QStringLiteral("fast"), QStringLiteral("20"))), line);
    }
    const ArgLine encode = ArgLine::fromText(QStringLiteral(R"( -i "in.mkv" -vf hflip -y "out.mkv")"));
    QVERIFY(encodesH264(encode));
    // Compared by text rather than tokens, so the result must read exactly as the input does.
    QCOMPARE(withEncoder(encode, VideoEncoder()).text(), encode.text());
}

void TestVideoEncoder::linesTheToolTakes_data() {
    QTest::addColumn<VideoEncoder>("encoder");
    QTest::newRow("libx264") << encoder(encoderNames::Software, QStringLiteral("veryfast"),
                                        QStringLiteral("30"));
    QTest::newRow("nvenc") << encoder(encoderNames::Nvenc, QStringLiteral("fast"), QStringLiteral("30"));
    QTest::newRow("qsv") << encoder(encoderNames::Qsv, QStringLiteral("fast"), QStringLiteral("30"));
}

// The real tool reads every option of the lines: libx264 encodes; a hardware encoder gets as far
// as opening its device, which no test machine has.
void TestVideoEncoder::linesTheToolTakes() {
    QFETCH(VideoEncoder, encoder);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("in.mp4"));
    QVERIFY(makeClip(source, 0.4));
    const QString out = dir.filePath(QStringLiteral("out.mkv"));
    const QStringList lines{
        QStringLiteral(R"( -i "%1" -vf hflip -y "%2")"),
        QStringLiteral(
            R"( -i "%1" -vf scale=trunc(iw/2)*2:trunc(ih/2)*2 -vcodec h264 -pix_fmt yuv420p -color_range tv )"
            R"(-r 25 -map 0:v:0 -map 0:a:0 -c:a pcm_s16le -y "%2")"),
        QStringLiteral(
            R"( -i "%1" -filter_complex "[0:v]avgblur=sizeX=64:sizeY=0,scale=160x120[out1];[0:v]scale=144x108)"
            R"([out2];[out1][out2]overlay=x=8:y=6 [outo];[0:a]atempo=1.0[outa]" -map "[outo]" -map "[outa]" -y "%2")"),
    };
    for (const QString &text : lines) {
        // The paths are filled in before withEncoder, so the rewritten line is the one the tool
        // runs.
        const ArgLine line = withEncoder(ArgLine::fromText(text.arg(source, out)), encoder);
        int code = -1;
        const QString output = runFfmpeg(line.tokens(), &code);
        // libx264 must exit with code 0, and its output must name (libx264), so the encoder option
        // was taken.
        if (!encoder.hardware()) {
            QVERIFY2(code == 0, qPrintable(line.text() + u'\n' + output));
            QVERIFY(output.contains(QStringLiteral("(libx264)")));
        } else {
            // A hardware run passes if it fails while opening the encoder or initializing the
            // stream, or if it succeeds. What it must never show is an option or parsing
            // complaint, which would mean the tool rejected the rewritten options themselves.
            QVERIFY2(output.contains(QStringLiteral("Error while opening encoder")) ||
                         output.contains(QStringLiteral("Error initializing output stream")) || code == 0,
                     qPrintable(line.text() + u'\n' + output));
            QVERIFY2(!output.contains(QStringLiteral("Unrecognized option")) &&
                         !output.contains(QStringLiteral("Option not found")) &&
                         !output.contains(QStringLiteral("Error parsing")),
                     qPrintable(line.text() + u'\n' + output));
        }
    }
}

void TestVideoEncoder::listing() {
    // Video, audio and hardware entries are mixed on purpose. The result drops libx264, aac and
    // h264_omx, and comes out as vaapi, nvenc, qsv although the listing gives nvenc first.
    const QString listing =
        QStringLiteral("Encoders:\n V..... = Video\n ------\n"
                       " V....D libx264              libx264 H.264 (codec h264)\n"
                       " V....D h264_nvenc           NVIDIA NVENC H.264 encoder (codec h264)\n"
                       " V..... h264_omx             OpenMAX IL H.264 video encoder (codec h264)\n"
                       " V..... h264_qsv             H.264 (Intel Quick Sync Video) (codec h264)\n"
                       " V....D h264_vaapi           H.264/AVC (VAAPI) (codec h264)\n"
                       " A....D aac                  AAC (Advanced Audio Coding)\n");
    QCOMPARE(listedHardwareEncoders(listing),
             (QStringList{encoderNames::Vaapi, encoderNames::Nvenc, encoderNames::Qsv}));
    // A listing with no hardware encoder gives an empty list.
    QCOMPARE(listedHardwareEncoders(QStringLiteral(" V....D libx264  libx264\n")), QStringList());
}

// Listed encoders are tried once each; only those whose trial made a frame count, and the
// answer is kept for the binary, also across processes (in the data folder).
void TestVideoEncoder::discovery() {
    // The log path is set before staging, and StagedEncoders' destructor unsets it at the end.
    RunDir run(fakeToolPath());
    const QString log = run.path() + QStringLiteral("/tool.log");
    qputenv("FAKE_TOOL_LOG", log.toUtf8());
    // Both are listed but vaapi's trial is staged to fail, so only nvenc is confirmed.
    StagedEncoders staged("h264_vaapi,h264_nvenc", "h264_vaapi");

    QCOMPARE(confirmedHardwareEncoders(run.toolPath()), QStringList{encoderNames::Nvenc});
    const QStringList runs = logged(log);
    QCOMPARE(runs.size(), 3); // the listing and two trials
    // The listing comes first; the vaapi trial carries a device and sends its output to null, then
    // nvenc is tried.
    QVERIFY(runs.at(0).contains(QStringLiteral("-encoders")));
    QVERIFY(runs.at(1).contains(QStringLiteral("-vaapi_device")) &&
            runs.at(1).endsWith(QStringLiteral("-f null -")));
    QVERIFY(runs.at(2).contains(QStringLiteral("h264_nvenc")));

    // A second call in the same process runs nothing more; after forgetting, the answer still
    // comes without a run, since the count stays at three.
    QCOMPARE(confirmedHardwareEncoders(run.toolPath()), QStringList{encoderNames::Nvenc});
    forgetHardwareEncoders(); // as a new process: the data folder's answer
    QCOMPARE(confirmedHardwareEncoders(run.toolPath()), QStringList{encoderNames::Nvenc});
    QCOMPARE(logged(log).size(), 3);

    // Another binary is asked again.
    RunDir other(fakeToolPath());
    // Removing the log makes the count below cover only the copy's runs; clearing the failing list
    // lets both trials succeed.
    QFile::remove(log);
    qputenv("FAKE_TOOL_FAILING_ENCODERS", "");
    QFile::copy(fakeToolPath(), other.path() + QStringLiteral("/fake_copy"));
    // The copy has a different path, so its answer is not reused: again one listing and two
    // trials, and both encoders are confirmed.
    QCOMPARE(confirmedHardwareEncoders(other.path() + QStringLiteral("/fake_copy")),
             (QStringList{encoderNames::Vaapi, encoderNames::Nvenc}));
    QCOMPARE(logged(log).size(), 3);
}

void TestVideoEncoder::choice() {
    RunDir run(fakeToolPath());
    const QString log = run.path() + QStringLiteral("/tool.log");
    qputenv("FAKE_TOOL_LOG", log.toUtf8());
    // Only qsv is listed and none fails, so an automatic choice can only confirm qsv.
    StagedEncoders staged("h264_qsv", "");
    EncoderSettings settings;
    settings.speed = QStringLiteral("fast");

    // Named libx264 never looks for hardware.
    settings.encoder = encoderNames::Software;
    // The empty log proves that neither the listing nor any trial ran for a named libx264.
    EncoderChoice choice = chooseEncoder(settings, run.toolPath());
    QCOMPARE(choice.primary.name(), encoderNames::Software);
    QCOMPARE(choice.primary.speed, QStringLiteral("fast"));
    QVERIFY(!choice.fallsBack);
    QVERIFY(logged(log).isEmpty());

    settings.encoder = encoderNames::Auto;
    // Auto takes the confirmed qsv, keeps the speed, and falls back to libx264 at the same speed.
    choice = chooseEncoder(settings, run.toolPath());
    QCOMPARE(choice.primary.name(), encoderNames::Qsv);
    QCOMPARE(choice.primary.speed, QStringLiteral("fast"));
    QVERIFY(choice.fallsBack);
    QCOMPARE(choice.fallback().name(), encoderNames::Software);
    QCOMPARE(choice.fallback().speed, QStringLiteral("fast"));

    // A named hardware encoder is taken as named, confirmed or not.
    settings.encoder = encoderNames::Vaapi;
    // Vaapi is not listed by the fake tool here, yet it is taken without a fallback.
    choice = chooseEncoder(settings, run.toolPath());
    QCOMPARE(choice.primary.name(), encoderNames::Vaapi);
    QVERIFY(!choice.fallsBack);
}

void TestVideoEncoder::fallbackPerItem() {
    // The choice is built by hand, so no tool runs in this test.
    EncoderChoice choice;
    choice.primary = encoder(encoderNames::Nvenc);
    choice.fallsBack = true;
    const ArgLine encode = ArgLine::fromText(QStringLiteral(R"( -i "in.mkv" -vf hflip -y "out.mkv")"));
    const ArgLine copy = ArgLine::fromText(QStringLiteral(R"( -i "in.mkv" -vcodec copy -y "out.mp4")"));

    // The fallback state lives in each ItemEncoder, not in the choice, which is why a fresh
    // ItemEncoder from the same choice is back on the hardware.
    ItemEncoder item(choice);
    QVERIFY(item.line(encode).text().contains(QStringLiteral("h264_nvenc")));
    QVERIFY(!item.fallBack(copy)); // a copy failed: not the encoder's fault
    QVERIFY(item.fallBack(encode));
    QVERIFY(item.fellBack());
    // With no speed or quality in the choice, the libx264 line reads exactly as the input.
    QCOMPARE(item.line(encode).text(), encode.text());
    QVERIFY(!item.fallBack(encode)); // libx264 failed too: the item fails
    // The next item starts with the hardware again.
    QVERIFY(ItemEncoder(choice).line(encode).text().contains(QStringLiteral("h264_nvenc")));

    // A named hardware encoder has nothing to fall back to.
    choice.fallsBack = false;
    ItemEncoder named(choice);
    // With fallsBack false, fallBack refuses even a line that encodes H.264.
    QVERIFY(!named.fallBack(encode));
}

void TestVideoEncoder::settingValues() {
    // isQuality accepts the empty string and the whole numbers 0 through 51; 52, negatives,
    // decimals and words are refused.
    for (const QString &good : {QString(), QStringLiteral("0"), QStringLiteral("23"), QStringLiteral("51")})
        QVERIFY2(isQuality(good), qPrintable(good));
    for (const QString &bad :
         {QStringLiteral("52"), QStringLiteral("-1"), QStringLiteral("2.5"), QStringLiteral("x")})
        QVERIFY2(!isQuality(bad), qPrintable(bad));
    QVERIFY(isSpeedPreset(QString()) && isSpeedPreset(QStringLiteral("veryslow")));
    // p4 is refused, although nvenc lines carry p-style presets, so settings keep the libx264
    // names and the lines hold the translated one.
    QVERIFY(!isSpeedPreset(QStringLiteral("p4")));
    QVERIFY(isEncoderName(encoderNames::Auto) && isEncoderName(encoderNames::Qsv));
    // h264_omx appears in tool listings but is not a valid encoder setting.
    QVERIFY(!isEncoderName(QStringLiteral("h264_omx")));
}

// The test class is declared in this .cpp with Q_OBJECT, so the moc output included after the main
// is required; the GUI-less main needs no display.
QTEST_GUILESS_MAIN(TestVideoEncoder)
#include "test_video_encoder.moc"
