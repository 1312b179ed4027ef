// Stream facts from ffprobe's JSON and from the tool's own description, the conversion's
// plan per stream, and the check that lets a source be deleted.
#include "jobs/convert/convert_plan.h"
#include "tool/stream_probe.h"

#include <QTest>

using namespace yz;

namespace {

// What ffmpeg 5.1 prints for a phone clip and for an MKV with many tracks, inputs 0 and 1.
const char *kPhone = "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'portrait.mp4':\n"
                     "  Duration: 00:00:01.00, start: 0.000000, bitrate: 140 kb/s\n"
                     "  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(progressive), "
                     "320x180 [SAR 1:1 DAR 16:9], 48 kb/s, 30 fps, 30 tbr, 15360 tbn (default)\n"
                     "    Side data:\n"
                     "      displaymatrix: rotation of 90.00 degrees\n"
                     "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, mono, fltp, "
                     "70 kb/s (default)\n";

// A second input, numbered #1, with chapters, two audio tracks with languages, a subtitle and an
// attachment. Its stream labels start with "#1:", so the reader must accept any input number;
// mapping() rewrites them to "#0:" before use.
const char *kTracks =
    "Input #1, matroska,webm, from 'tracks.mkv':\n"
    "  Duration: 00:00:01.02, start: -0.007000, bitrate: 3170 kb/s\n"
    "  Chapters:\n"
    "    Chapter #1:0: start 0.000000, end 0.500000\n"
    "    Chapter #1:1: start 0.500000, end 1.017000\n"
    "  Stream #1:0: Video: h264 (High), yuv420p(tv, progressive), 160x120 [SAR 1:1 DAR 4:3], "
    "25 fps, 25 tbr, 1k tbn (default)\n"
    "  Stream #1:1(chi): Audio: aac (LC), 48000 Hz, stereo, fltp (default)\n"
    "  Stream #1:2(eng): Audio: opus, 48000 Hz, stereo, fltp\n"
    "  Stream #1:3(chi): Subtitle: subrip\n"
    "  Stream #1:4: Attachment: ttf\n";

// Sets only kind, index and codec. A video stream also gets a 320x240 stored size, so size and
// shape checks have a picture to measure. Every other kind keeps the default size.
StreamFacts stream(StreamFacts::Kind kind, int index, const QString &codec) {
    StreamFacts s;
    s.kind = kind;
    s.index = index;
    s.codec = codec;
    if (kind == StreamFacts::Kind::Video)
        s.storedSize = QSize(320, 240);
    return s;
}

// Marks the facts opened and gives them the MP4 family's format name, so planConversion treats
// them as a readable source. The picture row passes -1 as its duration.
MediaFacts media(std::initializer_list<StreamFacts> streams, double duration = 1.0) {
    MediaFacts f;
    f.opened = true;
    f.formatName = QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2");
    f.duration = duration;
    f.streams = streams;
    return f;
}

using K = StreamFacts::Kind;

} // namespace

// Lets QTest::addColumn<MediaFacts> in plan_data carry whole MediaFacts values through the data
// table.
Q_DECLARE_METATYPE(yz::MediaFacts)

class TestStreamProbe : public QObject {
    Q_OBJECT

private slots:
    void toolDescription();
    void probeJson();
    void mapping();
    void plan_data();
    void plan();
    void complete();
    void clock();
};

// The text reader has to give the same facts as the JSON reader. For the phone clip the 90-degree
// display matrix turns the stored 320x180 into a shown 180x320, while storedSize keeps the coded
// shape.
void TestStreamProbe::toolDescription() {
    const MediaFacts phone = readToolDescription(QString::fromUtf8(kPhone));
    QVERIFY(phone.isVideo());
    QCOMPARE(phone.duration, 1.0);
    QCOMPARE(phone.video()->storedSize, QSize(320, 180));
    QCOMPARE(phone.video()->pixelFormat, QStringLiteral("yuv420p"));
    QCOMPARE(phone.displaySize(), QSize(180, 320));
    QCOMPARE(phone.count(K::Audio), 1);
    QCOMPARE(phone.video()->fps, 30.0);
    QCOMPARE(phone.streams.at(1).sampleRate, 48000);
    QCOMPARE(phone.streams.at(1).channels, 1);

    // The second input of a run is read as well; an output section is never read as input.
    const MediaFacts tracks = readToolDescription(
        QString::fromUtf8(kTracks) + "Output #0, mp4, to 'x.mp4':\n  Stream #0:0: Video: h264\n");
    // The appended "Output #0" section has its own video stream, yet the video count stays 1 and
    // the format name stays the input's.
    QCOMPARE(tracks.formatName, QStringLiteral("matroska,webm"));
    QCOMPARE(tracks.count(K::Video), 1);
    QCOMPARE(tracks.count(K::Audio), 2);
    QCOMPARE(tracks.count(K::Subtitle), 1);
    QCOMPARE(tracks.count(K::Attachment), 1);
    QCOMPARE(tracks.chapters, 2);
    QCOMPARE(tracks.streams.at(2).codec, QStringLiteral("opus"));
    QCOMPARE(tracks.displaySize(), QSize(160, 120));

    // readWrittenStreams reads the output section instead. Its stream is written as 180x320 and is
    // shown as 180x320, so the input's 90-degree rotation is not laid onto the written streams.
    const MediaFacts written = readWrittenStreams(
        QString::fromUtf8(kPhone) + "Output #0, matroska, to 'x.mkv':\n  Stream #0:0: Video: h264 (High), "
                                    "yuv420p, 180x320\n  Stream #0:1: Audio: aac\n");
    QCOMPARE(written.count(K::Video), 1);
    QCOMPARE(written.displaySize(), QSize(180, 320));

    // Nothing the tool could read; a picture under a video's name.
    const MediaFacts empty = readToolDescription("empty.mp4: Invalid data found when processing input\n");
    QVERIFY(!empty.opened && empty.unreadable);
    QVERIFY(!readToolDescription("a.mp4: No such file or directory\n").unreadable);
    // A PNG under a video's file name, with no duration. It has a video stream, but as a still
    // image it does not count as a video, and planConversion refuses it.
    const MediaFacts picture =
        readToolDescription("Input #0, png_pipe, from 'picture.mp4':\n  Duration: N/A, bitrate: N/A\n"
                            "  Stream #0:0: Video: png, rgb24(pc), 160x120, 25 fps, 25 tbr, 25 tbn\n");
    QVERIFY(picture.opened && picture.hasVideo() && picture.isStillImage() && !picture.isVideo());

    // The pixels' shape and the frame rate, bracketed or not.
    const MediaFacts dvd = readToolDescription(
        "Input #0, mpeg, from 'dvd.vob':\n  Duration: 00:00:02.02, start: 0.5, bitrate: 1 kb/s\n"
        "  Stream #0:1[0x1e0]: Video: mpeg2video (Main), yuv420p(tv, progressive), 720x576 [SAR 64:45 DAR "
        "16:9], "
        "25 fps, 25 tbr, 90k tbn\n");
    // "SAR 64:45" comes from the bracket and "25 fps" becomes the text "25". The shown width is
    // 720·64/45 = 1024, and the height of 576 is kept.
    QCOMPARE(dvd.video()->sampleAspect, QSize(64, 45));
    QCOMPARE(dvd.video()->frameRate, QStringLiteral("25"));
    QCOMPARE(dvd.shownSize(), QSize(1024, 576));
    // The SAR stands outside any bracket here and is still read: 720·16/15 = 768 wide.
    const MediaFacts dv = readToolDescription(
        "Input #0, avi, from 'dv.avi':\n  Stream #0:0: Video: dvvideo (dvsd / 0x64737664), yuv420p, 720x576, "
        "28800 kb/s, SAR 16:15 DAR 4:3, 25 fps, 25 tbr, 25 tbn\n");
    QCOMPARE(dv.shownSize(), QSize(768, 576));
}

// ffprobe's JSON, with one cover picture, one interlaced MPEG-2 stream and rates given as
// fractions.
void TestStreamProbe::probeJson() {
    const MediaFacts f = readProbeJson(QStringLiteral(R"({
        "streams": [
            {"index": 0, "codec_name": "h264", "codec_type": "video", "width": 1920, "height": 1080,
             "pix_fmt": "yuv420p", "field_order": "progressive", "avg_frame_rate": "30000/1001",
             "side_data_list": [{"side_data_type": "Display Matrix", "rotation": -90}]},
            {"index": 1, "codec_name": "aac", "codec_type": "audio", "channels": 2, "sample_rate": "48000",
             "avg_frame_rate": "0/0"},
            {"index": 2, "codec_name": "mjpeg", "codec_type": "video", "width": 300, "height": 300,
             "disposition": {"attached_pic": 1}},
            {"index": 3, "codec_name": "mpeg2video", "codec_type": "video", "width": 720, "height": 576,
             "field_order": "tt", "sample_aspect_ratio": "64:45", "r_frame_rate": "30000/1001"}
        ],
        "chapters": [{"id": 0}],
        "format": {"format_name": "mov,mp4,m4a,3gp,3g2,mj2", "duration": "2.500000"}
    })"));
    QVERIFY(f.isVideo());
    QCOMPARE(f.duration, 2.5);
    QCOMPARE(f.chapters, 1);
    // A Display Matrix rotation of -90 is reported as 90, and the stored 1920x1080 is shown as
    // 1080x1920.
    QCOMPARE(f.displaySize(), QSize(1080, 1920));
    QCOMPARE(f.video()->rotation, 90);
    // Three streams have codec_type "video", but the one with disposition attached_pic is not
    // counted.
    QCOMPARE(f.count(K::Video), 2); // the cover picture is no video
    // A field_order of "tt" counts as interlaced; stream 0's "progressive" does not.
    QVERIFY(f.streams.at(3).interlaced);
    // Stream 3 has only r_frame_rate and no avg_frame_rate, yet framesPerSecond still gives
    // 30000/1001.
    QCOMPARE(f.streams.at(3).shownSize(), QSize(1024, 576));
    QCOMPARE(f.streams.at(3).framesPerSecond(), 30000.0 / 1001);
    // The same facts as the tool's description gives.
    QCOMPARE(f.video()->fps, 30000.0 / 1001);
    QCOMPARE(f.streams.at(1).sampleRate, 48000);
    // An avg_frame_rate of "0/0" reads as 0, not as the result of dividing by zero.
    QCOMPARE(f.streams.at(1).fps, 0.0);
    QVERIFY(!readProbeJson(QStringLiteral("{}")).opened);
    // The tool's error lines come before an empty JSON object. The "Invalid data" line still marks
    // the file unreadable even though the braces parse.
    const MediaFacts cut =
        readProbeJson(QStringLiteral("[mov @ 0x1] moov atom not found\n"
                                     "cut.mp4: Invalid data found when processing input\n{\n}\n"));
    QVERIFY(!cut.opened && cut.unreadable);
    QVERIFY(!readProbeJson(QStringLiteral("not json")).opened);

    // What phones and cameras record today: HDR, variable rate, alpha, more than two channels.
    const MediaFacts today = readProbeJson(QStringLiteral(R"({
        "streams": [
            {"index": 0, "codec_name": "hevc", "codec_type": "video", "width": 640, "height": 360,
             "pix_fmt": "yuv420p10le", "color_range": "tv", "color_space": "bt2020nc",
             "color_transfer": "arib-std-b67", "color_primaries": "bt2020",
             "r_frame_rate": "50/1", "avg_frame_rate": "5400/181"},
            {"index": 1, "codec_name": "vp9", "codec_type": "video", "width": 64, "height": 64,
             "pix_fmt": "yuv420p", "r_frame_rate": "25/1", "avg_frame_rate": "25/1",
             "tags": {"ALPHA_MODE": "1"}},
            {"index": 2, "codec_name": "aac", "codec_type": "audio", "channels": 6,
             "channel_layout": "5.1", "tags": {"language": "eng"}}
        ],
        "format": {"format_name": "matroska,webm", "duration": "6.0"}
    })"));
    // HLG: transfer arib-std-b67 with bt2020 counts as HDR, and yuv420p10le gives 10 bits. An
    // r_frame_rate of 50/1 differs from avg 5400/181 (about 29.8), so the rate is variable. Stream
    // 1 has equal rates, 8 bits and an ALPHA_MODE tag of "1".
    const StreamFacts &hlg = today.streams.at(0);
    QVERIFY(hlg.isHdr());
    QCOMPARE(hlg.bitDepth(), 10);
    QVERIFY(hlg.variableRate());
    QCOMPARE(hlg.colorPrimaries, QStringLiteral("bt2020"));
    QVERIFY(today.streams.at(1).alpha);
    QVERIFY(!today.streams.at(1).variableRate());
    QCOMPARE(today.streams.at(1).bitDepth(), 8);
    QVERIFY(!today.streams.at(1).isHdr());
    QCOMPARE(today.streams.at(2).channelLayout, QStringLiteral("5.1"));
    QCOMPARE(today.streams.at(2).language, QStringLiteral("eng"));
}

// kTracks is renumbered as input 0 so the mapping lines name its streams. The summary lists copied
// streams by kind and codec, and re-encoded ones as old→new. Text with no "Stream mapping" gives
// an empty string.
void TestStreamProbe::mapping() {
    const QString run = QString::fromUtf8(kTracks).replace("#1:", "#0:").replace("Input #1", "Input #0") +
                        "Stream mapping:\n  Stream #0:0 -> #0:0 (copy)\n"
                        "  Stream #0:2 -> #0:1 (opus (native) -> aac (native))\n";
    QCOMPARE(mappingSummary(run), QStringLiteral("复制：视频 h264；重新编码：音频 opus→aac"));
    QCOMPARE(mappingSummary(QStringLiteral("no mapping")), QString());
}

// Each row holds the source facts, the target format, the expected line and the expected failure.
// The line is compared only when the failure is empty.
void TestStreamProbe::plan_data() {
    QTest::addColumn<MediaFacts>("facts");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("failure");

    // The head of every per-stream line; expected lines start with a space and quote their paths.
    const QString in = QStringLiteral(" -threads 0 -i \"in.mp4\" ");
    // Copies into Matroska make up the timestamps a source lacks.
    const QString inMkv = QStringLiteral(" -threads 0 -fflags +genpts -i \"in.mp4\" ");
    const QString out = QStringLiteral(" -y \"out.x\"");
    const MediaFacts ordinary = media({stream(K::Video, 0, "h264"), stream(K::Audio, 1, "aac")});
    // When the source needs nothing special, the plan falls back to one fixed line per format. MKV
    // and MP4 get "-c copy" with aac_adtstoasc, TS gets "-vcodec copy" without -threads, and MP3
    // gets "-f mp3".
    QTest::newRow("ordinary: the classic line")
        << ordinary << "mkv"
        << " -threads 0 -fflags +genpts -i \"in.mp4\" -c copy -y -bsf:a aac_adtstoasc \"out.x\""
        << "";
    QTest::newRow("ordinary into TS: the classic line") << ordinary << "ts"
                                                        << " -i \"in.mp4\" -vcodec copy -y \"out.x\""
                                                        << "";
    QTest::newRow("into MP3: the classic line") << ordinary << "mp3"
                                                << " -i \"in.mp4\" -f mp3 \"out.x\""
                                                << "";
    // H.264 copied into WMV needs the h264_mp4toannexb bitstream filter, so the line maps each
    // stream by index.
    QTest::newRow("H.264 into WMV: copied with start codes")
        << ordinary << "wmv" << in + "-map 0:0 -map 0:1 -c:0 copy -bsf:0 h264_mp4toannexb -c:1 copy" + out
        << "";

    MediaFacts tracks =
        media({stream(K::Video, 0, "h264"), stream(K::Audio, 1, "aac"), stream(K::Audio, 2, "opus"),
               stream(K::Subtitle, 3, "subrip"), stream(K::Attachment, 4, "ttf")});
    // MKV takes every kind, the attachment included, so all five streams are mapped and copied.
    QTest::newRow("many tracks into MKV: all copied")
        << tracks << "mkv"
        << inMkv +
               "-map 0:0 -map 0:1 -map 0:2 -map 0:3 -map 0:4 -c:0 copy -c:1 copy -c:2 copy -c:3 copy -c:4 "
               "copy" +
               out
        << "";
    // MP4 drops the attachment (0:4 is not mapped) and turns subrip into mov_text.
    QTest::newRow("many tracks into MP4: subtitle as mov_text")
        << tracks << "mp4"
        << in + "-map 0:0 -map 0:1 -map 0:2 -map 0:3 -c:0 copy -c:1 copy -c:2 copy -c:3 mov_text" + out << "";
    // FLV keeps only the first audio track (0:1) and neither the subtitle nor the attachment.
    QTest::newRow("many tracks into FLV: one audio track, no subtitle")
        << tracks << "flv" << in + "-map 0:0 -map 0:1 -c:0 copy -c:1 copy" + out << "";

    // The shared video encode: libx264 in yuv420p, with the size rounded down to even numbers
    // (321x241 becomes 320x240) and square pixels.
    const QString encode = QStringLiteral("-c:0 libx264 -pix_fmt:0 yuv420p -filter:0 "
                                          "scale=trunc(iw/2)*2:trunc(ih/2)*2,setsar=1");
    MediaFacts rotated = ordinary;
    rotated.streams[0].rotation = 90;
    // A rotated source into MP4 still takes the fixed copy line. Into MKV the video is re-encoded
    // with the ordinary encode, and no rotation filter appears in that line.
    QTest::newRow("rotated into MP4: the classic copy keeps the rotation")
        << rotated << "mp4"
        << " -threads 0 -i \"in.mp4\" -c copy -y -bsf:a aac_adtstoasc \"out.x\""
        << "";
    QTest::newRow("rotated into MKV: encoded upright")
        << rotated << "mkv" << inMkv + "-map 0:0 -map 0:1 " + encode + " -c:1 copy" + out << "";

    const MediaFacts web = media({stream(K::Video, 0, "vp9"), stream(K::Audio, 1, "opus")});
    // VP9 into FLV also gets "-bf:0 0", no B-frames, and Opus becomes aac.
    QTest::newRow("VP9 + Opus into FLV: both encoded")
        << web << "flv"
        << in +
               "-map 0:0 -map 0:1 -c:0 libx264 -pix_fmt:0 yuv420p -bf:0 0 -filter:0 "
               "scale=trunc(iw/2)*2:trunc(ih/2)*2,setsar=1 -c:1 aac" +
               out
        << "";
    MediaFacts camera = media({stream(K::Video, 0, "mjpeg"), stream(K::Audio, 1, "pcm_s16le")});
    QTest::newRow("MJPEG + PCM into MOV: copied")
        << camera << "mov" << in + "-map 0:0 -map 0:1 -c:0 copy -c:1 copy" + out << "";
    // With interlaced set, yadif runs before the scale, and PCM, which was copied into MOV, is
    // encoded to aac for MP4.
    camera.streams[0].interlaced = true;
    QTest::newRow("interlaced MJPEG + PCM into MP4: deinterlaced, both encoded")
        << camera << "mp4"
        << in +
               "-map 0:0 -map 0:1 -c:0 libx264 -pix_fmt:0 yuv420p -filter:0 "
               "yadif,scale=trunc(iw/2)*2:trunc(ih/2)*2,setsar=1 -c:1 aac" +
               out
        << "";
    MediaFacts broadcast = media({stream(K::Video, 0, "mpeg2video"), stream(K::Audio, 1, "mp2")});
    QTest::newRow("MPEG-2 + MP2 into TS: both copied")
        << broadcast << "ts" << in + "-map 0:0 -map 0:1 -c:0 copy -c:1 copy" + out << "";
    const MediaFacts hevc = media({stream(K::Video, 0, "hevc"), stream(K::Audio, 1, "mp3")});
    // HEVC copied into MOV gets the hvc1 tag.
    QTest::newRow("HEVC + MP3 into MOV: copied, tagged for players")
        << hevc << "mov" << in + "-map 0:0 -map 0:1 -c:0 copy -tag:0 hvc1 -c:1 copy" + out << "";

    const MediaFacts sound = media({stream(K::Audio, 0, "aac")});
    // A sound-only source into MP4 takes the same fixed line as a video.
    QTest::newRow("sound only into MP4: the classic line")
        << sound << "mp4"
        << " -threads 0 -i \"in.mp4\" -c copy -y -bsf:a aac_adtstoasc \"out.x\""
        << "";
    // Opus into FLV maps its one stream and sets no video options.
    QTest::newRow("Opus sound only into FLV: encoded, no picture")
        << media({stream(K::Audio, 0, "opus")}) << "flv" << in + "-map 0:0 -c:0 aac" + out << "";

    MediaFacts covered = ordinary;
    covered.streams.append(stream(K::Video, 2, "png"));
    covered.streams[2].attachedPicture = true;
    // The cover is stream 2. MP4 copies it and marks it attached_pic. MKV leaves it unmapped and
    // attaches the file the callback names (cover-2.png), with mimetype and filename set on
    // attachment 0. MOV leaves it out.
    QTest::newRow("cover into MP4: kept as the cover")
        << covered << "mp4"
        << in + "-map 0:0 -map 0:1 -map 0:2 -c:0 copy -c:1 copy -c:2 copy -disposition:2 attached_pic" + out
        << "";
    QTest::newRow("cover into MKV: attached from its file")
        << covered << "mkv"
        << inMkv +
               "-map 0:0 -map 0:1 -c:0 copy -c:1 copy -attach \"cover-2.png\" -metadata:s:t:0 "
               "mimetype=image/png -metadata:s:t:0 filename=cover.png" +
               out
        << "";
    QTest::newRow("cover into MOV: left out")
        << covered << "mov" << in + "-map 0:0 -map 0:1 -c:0 copy -c:1 copy" + out << "";

    const MediaFacts angles = media({stream(K::Video, 0, "h264"), stream(K::Video, 1, "h264")});
    // MP4 keeps both video tracks; FLV keeps only the first.
    QTest::newRow("two video tracks into MP4: both")
        << angles << "mp4" << in + "-map 0:0 -map 0:1 -c:0 copy -c:1 copy" + out << "";
    QTest::newRow("two video tracks into FLV: the first")
        << angles << "flv" << in + "-map 0:0 -c:0 copy" + out << "";

    MediaFacts dv = media({stream(K::Video, 0, "dvvideo"), stream(K::Audio, 1, "pcm_s16le")});
    dv.formatName = QStringLiteral("avi");
    dv.streams[0].sampleAspect = QSize(16, 15);
    dv.streams[0].frameRate = QStringLiteral("25/1");
    // DV is copied into MKV. Into MP4 it is encoded, the fps filter takes frameRate "25/1", and
    // setsar takes the 16:15 sampleAspect in place of 1.
    QTest::newRow("DV into MKV: copied")
        << dv << "mkv" << inMkv + "-map 0:0 -map 0:1 -c:0 copy -c:1 copy" + out << "";
    QTest::newRow("DV from an AVI into MP4: the pixels' shape and the frame rate kept")
        << dv << "mp4"
        << in +
               "-map 0:0 -map 0:1 -c:0 libx264 -pix_fmt:0 yuv420p -filter:0 "
               "fps=25/1,scale=trunc(iw/2)*2:trunc(ih/2)*2,setsar=16/15 -c:1 aac" +
               out
        << "";

    MediaFacts cut = ordinary;
    cut.hiddenStart = true;
    // hiddenStart: into MKV both streams are decoded and encoded, the aac audio too. MOV keeps the
    // fixed copy line.
    QTest::newRow("edit list into MKV: decoded and encoded")
        << cut << "mkv" << inMkv + "-map 0:0 -map 0:1 " + encode + " -c:1 aac" + out << "";
    QTest::newRow("edit list into MOV: copied with it")
        << cut << "mov"
        << " -threads 0 -i \"in.mp4\" -c copy -y -bsf:a aac_adtstoasc \"out.x\""
        << "";
    QTest::newRow("sound only into MP3: works") << sound << "mp3"
                                                << " -i \"in.mp4\" -f mp3 \"out.x\""
                                                << "";
    MediaFacts picture = media({stream(K::Video, 0, "png")}, -1);
    picture.formatName = QStringLiteral("png_pipe");
    // A still picture and an unreadable file both fail with "不是视频文件", a default MediaFacts (not
    // opened, not unreadable) fails with "转换失败", and a video with no sound into MP3 fails with
    // "没有声音".
    QTest::newRow("picture") << picture << "mkv"
                             << ""
                             << "不是视频文件";
    MediaFacts unreadable;
    unreadable.unreadable = true;
    QTest::newRow("unreadable") << unreadable << "mp4"
                                << ""
                                << "不是视频文件";
    QTest::newRow("not read for another reason") << MediaFacts() << "mp4"
                                                 << ""
                                                 << "转换失败";
    QTest::newRow("silent video into MP3") << media({stream(K::Video, 0, "h264")}) << "mp3"
                                           << ""
                                           << "没有声音";
}

// Runs planConversion with fixed input and output names. The callback names a cover's file from
// its stream index and extension, so index 2 with ".png" gives "cover-2.png".
void TestStreamProbe::plan() {
    QFETCH(MediaFacts, facts);
    QFETCH(QString, format);
    QFETCH(QString, line);
    QFETCH(QString, failure);
    const ConvertPlan plan = planConversion(facts, QStringLiteral("in.mp4"), format, QStringLiteral("out.x"),
                                            [](int index, const QString &extension) -> QString {
                                                return QStringLiteral("cover-%1").arg(index) + extension;
                                            });
    QCOMPARE(plan.failure, failure);
    if (failure.isEmpty())
        QCOMPARE(plan.line.text(), line);
}

// outputComplete decides whether an output stands for its source.
void TestStreamProbe::complete() {
    MediaFacts source = media({stream(K::Video, 0, "h264"), stream(K::Audio, 1, "aac"),
                               stream(K::Audio, 2, "opus"), stream(K::Subtitle, 3, "subrip")});
    // The source is stored 320x240 and rotated 90, so a complete output must be stored 240x320. A
    // sideways 320x240 copy fails, while a change from opus to aac in the second track still
    // passes.
    source.streams[0].rotation = 90;
    MediaFacts upright = media({stream(K::Video, 0, "h264"), stream(K::Audio, 1, "aac"),
                                stream(K::Audio, 2, "aac"), stream(K::Subtitle, 3, "subrip")});
    upright.streams[0].storedSize = QSize(240, 320);
    QVERIFY(outputComplete(source, upright, "mkv"));

    MediaFacts sideways = upright;
    sideways.streams[0].storedSize = QSize(320, 240);
    QVERIFY(!outputComplete(source, sideways, "mkv"));
    MediaFacts oneTrack = upright;
    // Dropping an audio track fails for MKV. FLV passes with one video and one audio track,
    // because FLV holds no more (see the plan rows).
    oneTrack.streams.removeAt(2);
    QVERIFY(!outputComplete(source, oneTrack, "mkv"));
    MediaFacts flv = media({stream(K::Video, 0, "h264"), stream(K::Audio, 1, "aac")});
    flv.streams[0].storedSize = QSize(240, 320);
    QVERIFY(outputComplete(source, flv, "flv"));
    MediaFacts shorter = upright;
    // Half the source's duration of 1.0 fails, and so does an empty, unopened output.
    shorter.duration = 0.5;
    QVERIFY(!outputComplete(source, shorter, "mkv"));
    QVERIFY(!outputComplete(source, MediaFacts(), "mkv"));

    // A 16:9 DVD's pixels are 64:45: square ones show it 5:4.
    MediaFacts dvd = media({stream(K::Video, 0, "mpeg2video")});
    dvd.streams[0].storedSize = QSize(720, 576);
    dvd.streams[0].sampleAspect = QSize(64, 45);
    MediaFacts shaped = media({stream(K::Video, 0, "h264")});
    shaped.streams[0].storedSize = QSize(720, 576);
    shaped.streams[0].sampleAspect = QSize(64, 45);
    // The shaped output keeps 64:45 and is shown 1024x576 like the DVD. Square pixels would show
    // 720x576 and fail.
    QVERIFY(outputComplete(dvd, shaped, "mp4"));
    MediaFacts squeezed = shaped;
    squeezed.streams[0].sampleAspect = QSize(1, 1);
    QVERIFY(!outputComplete(dvd, squeezed, "mp4"));

    // A cover or a second video track the container holds must be there.
    MediaFacts covered = media({stream(K::Video, 0, "h264"), stream(K::Video, 1, "mjpeg")});
    covered.streams[1].attachedPicture = true;
    const MediaFacts plain = media({stream(K::Video, 0, "h264")});
    // MP4 holds a cover, so leaving it out fails. MKV must keep both video tracks, but FLV needs
    // only the first.
    QVERIFY(!outputComplete(covered, plain, "mp4"));
    QVERIFY(outputComplete(covered, covered, "mp4"));
    const MediaFacts angles = media({stream(K::Video, 0, "h264"), stream(K::Video, 1, "h264")});
    QVERIFY(!outputComplete(angles, plain, "mkv"));
    QVERIFY(outputComplete(angles, plain, "flv"));
    // A sound-only file stands for a sound-only source.
    const MediaFacts sound = media({stream(K::Audio, 0, "aac")});
    QVERIFY(outputComplete(sound, sound, "mp4"));
}

void TestStreamProbe::clock() {
    // The result is hours, minutes and seconds with hundredths, rounded: 3723.456 s is 1 h 2 min
    // 3.456 s, giving "03.46". A negative time gives an empty string.
    QCOMPARE(clockWithFraction(2.02), QStringLiteral("00:00:02.02"));
    QCOMPARE(clockWithFraction(3723.456), QStringLiteral("01:02:03.46"));
    QCOMPARE(clockWithFraction(-1), QString());
}

QTEST_APPLESS_MAIN(TestStreamProbe)
#include "test_stream_probe.moc"
