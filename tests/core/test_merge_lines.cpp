// The merge job's argument lines and concat lists: each line against its classic text, the
// piece-format options, the quoting of list entries, and lists with awkward names read by
// the real tool.

#include "jobs/merge/merge_lines.h"
#include "support/test_support.h"
#include "tool/run_directory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace yz;
using namespace yz::test;

// Data-driven Qt Test case with no application object. Each *_data slot adds rows under named
// columns, and QTest runs the slot of the same name once per row, where QFETCH reads that row's
// values.
class TestMergeLines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lines_data();
    void lines();
    void pieceFormatLines_data();
    void pieceFormatLines();
    void concatEntry_data();
    void concatEntry();
    void listTexts();
    void outputName();
    void awkwardNamesJoin();
};

// Each row pairs a built ArgLine with its whole classic text. Every expected text starts with a
// blank and double-quotes every path, while option words stay bare. The work folders end in a
// slash, so the builders append file names directly: w1 with index 3 gives "/run/v_temp1/3.mkv".
void TestMergeLines::lines_data() {
    QTest::addColumn<ArgLine>("line");
    QTest::addColumn<QString>("text");
    const QString w1 = QStringLiteral("/run/v_temp1/");
    const QString w2 = QStringLiteral("/run/v_temp2/");
    // Without a PieceFormat, normaliseLine gives the short form: an h264 encode with no audio
    // options, written as "<index>.mkv" into the work folder.
    QTest::newRow("normalise") << normaliseLine(QStringLiteral("/v/a.mp4"), w1, 3)
                               << QStringLiteral(R"( -i "/v/a.mp4" -vcodec h264 -y "/run/v_temp1/3.mkv")");
    // scaleLine reads piece 12 from the work folder and writes "12a.mkv" beside it. The size goes
    // in as width:height, with setsar=1:1 after it.
    QTest::newRow("scale")
        << scaleLine(w2, 12, QSize(640, 360))
        << QStringLiteral(
               R"( -i "/run/v_temp2/12.mkv" -vf scale=640:360,setsar=1:1 -y "/run/v_temp2/12a.mkv")");
    // A zero size is written as it is ("scale=0:0"), so the line builder does no check on the size
    // it is given.
    QTest::newRow("scale to an unread size")
        << scaleLine(w2, 1, QSize(0, 0))
        << QStringLiteral(R"( -i "/run/v_temp2/1.mkv" -vf scale=0:0,setsar=1:1 )"
                          R"(-y "/run/v_temp2/1a.mkv")");
    // The list is "filelist.txt" and the output "output.mkv", both in the work folder. "-safe 0"
    // lets the concat demuxer accept absolute paths in the list, and "-c copy" joins without
    // re-encoding.
    QTest::newRow("join a list") << joinListLine(w1)
                                 << QStringLiteral(
                                        R"( -f concat -safe 0 -i "/run/v_temp1/filelist.txt" -c copy )"
                                        R"("/run/v_temp1/output.mkv")");
    // The pair list is always "list.txt" in the work folder, but the output is the path given.
    // Unlike the other lines, this one has no "-y".
    QTest::newRow("join a pair") << joinPairLine(w2, w2 + QStringLiteral("joined.mkv"))
                                 << QStringLiteral(R"( -f concat -safe 0 -i "/run/v_temp2/list.txt" -c copy )"
                                                   R"("/run/v_temp2/joined.mkv")");
    // The video stream is copied into the named output rather than encoded again.
    QTest::newRow("final") << finalLine(w2 + QStringLiteral("joined.mkv"), QStringLiteral("/out/1_2_b.flv"))
                           << QStringLiteral(
                                  R"( -i "/run/v_temp2/joined.mkv" -vcodec copy -y "/out/1_2_b.flv")");
}

// Comparing the whole text checks spacing and quoting as well as the tokens.
void TestMergeLines::lines() {
    QFETCH(ArgLine, line);
    QFETCH(QString, text);
    QCOMPARE(line.text(), text);
}

// These rows compare tokens, not text, so the source "a b.mp4" must come out as one token with no
// quotes. Each expected list is built by adding the shared groups below in order.
void TestMergeLines::pieceFormatLines_data() {
    QTest::addColumn<ArgLine>("line");
    QTest::addColumn<QStringList>("tokens");
    // Only frameRate is set, and it appears as "-r 30" in the video group. With the other fields
    // left as they are, the line asks for h264, yuv420p and tv range.
    PieceFormat f;
    f.frameRate = QStringLiteral("30");
    const QString src = QStringLiteral("/v/a b.mp4");
    const QString w = QStringLiteral("/run/v_temp1/");
    // The normalising encode keeps the sides even; the scale step has its own size.
    const QStringList even = {QStringLiteral("-vf"),
                              QStringLiteral("scale=trunc(iw*sar/2+0.001)*2:trunc(ih/2)*2,setsar=1")};
    // In the even filter just above, the width is multiplied by the sample aspect ratio, then
    // halved, truncated and doubled. For iw=641 and sar=1 that is trunc(320.501)*2 = 640. setsar=1
    // then marks the pixels square.
    const QStringList video = {QStringLiteral("-vcodec"),      QStringLiteral("h264"),
                               QStringLiteral("-pix_fmt"),     QStringLiteral("yuv420p"),
                               QStringLiteral("-color_range"), QStringLiteral("tv"),
                               QStringLiteral("-r"),           QStringLiteral("30")};
    // Every piece that keeps or gains audio carries the same audio format: 16-bit little-endian
    // PCM, 48000 Hz, two channels.
    const QStringList pcm = {QStringLiteral("-c:a"),  QStringLiteral("pcm_s16le"), QStringLiteral("-ar"),
                             QStringLiteral("48000"), QStringLiteral("-ac"),       QStringLiteral("2")};
    const QStringList in = {QStringLiteral("-i"), src};
    const QStringList out = {QStringLiteral("-y"), QStringLiteral("/run/v_temp1/2.mkv")};
    // The silent source is a second, lavfi input, so its audio is input 1, which is why the silent
    // row maps "1:a:0".
    const QStringList silent = {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("anullsrc=channel_layout=stereo:sample_rate=48000")};
    // Keep maps the first video and the first audio stream of the source.
    QTest::newRow("keep audio") << normaliseLine(src, w, 2, f, PieceAudio::Keep)
                                << in + even + video +
                                       QStringList{QStringLiteral("-map"), QStringLiteral("0:v:0"),
                                                   QStringLiteral("-map"), QStringLiteral("0:a:0")} +
                                       pcm + out;
    // The silent input must come before every output option, the output last.
    QTest::newRow("silent track") << normaliseLine(src, w, 2, f, PieceAudio::Silent)
                                  << in + silent + even + video +
                                         QStringList{QStringLiteral("-map"), QStringLiteral("0:v:0"),
                                                     QStringLiteral("-map"), QStringLiteral("1:a:0")} +
                                         pcm + QStringList{QStringLiteral("-shortest")} + out;
    // With no audio, only the video is mapped, "-an" drops audio, and the PCM group is left out.
    QTest::newRow("no audio") << normaliseLine(src, w, 2, f, PieceAudio::None)
                              << in + even + video +
                                     QStringList{QStringLiteral("-map"), QStringLiteral("0:v:0"),
                                                 QStringLiteral("-an")} +
                                     out;
    // The scale fits the piece inside 96x72 with its aspect kept and even sides, then pads it
    // centred. A 128x72 piece becomes 96x54, padded by (72-54)/2 = 9 rows at the top. The audio is
    // copied as it is.
    QTest::newRow("scale") << scaleLine(w, 2, QSize(96, 72), f)
                           << QStringList{QStringLiteral("-i"), QStringLiteral("/run/v_temp1/2.mkv"),
                                          QStringLiteral("-vf"),
                                          QStringLiteral("scale=96:72:force_original_aspect_ratio=decrease:"
                                                         "force_divisible_by=2,pad=96:72:(ow-iw)/2:(oh-ih)/2,"
                                                         "setsar=1:1")} +
                                  video +
                                  QStringList{QStringLiteral("-c:a"), QStringLiteral("copy"),
                                              QStringLiteral("-y"), QStringLiteral("/run/v_temp1/2a.mkv")};
}

void TestMergeLines::pieceFormatLines() {
    QFETCH(ArgLine, line);
    QFETCH(QStringList, tokens);
    QCOMPARE(line.tokens(), tokens);
}

// Each entry wraps the path in single quotes. A single quote inside becomes '\'' (close, escaped
// quote, reopen), so "it's" gives 'it'\''s'. Double quotes, "$", backslashes and CJK pass through
// unchanged.
void TestMergeLines::concatEntry_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("entry");
    QTest::newRow("plain") << QStringLiteral("/v/a.mkv") << QStringLiteral("file '/v/a.mkv'");
    QTest::newRow("blank and double quote")
        << QStringLiteral("/v/my \"best\" clip.mkv") << QStringLiteral("file '/v/my \"best\" clip.mkv'");
    QTest::newRow("single quote") << QStringLiteral("/v/it's.mkv")
                                  << QStringLiteral("file '/v/it'\\''s.mkv'");
    // Each quote is replaced on its own, even when two are adjacent.
    QTest::newRow("two quotes") << QStringLiteral("/v/''.mkv") << QStringLiteral("file '/v/'\\'''\\''.mkv'");
    QTest::newRow("dollar, backslash, CJK")
        << QStringLiteral("/v/$HOME\\视频.mkv") << QStringLiteral("file '/v/$HOME\\视频.mkv'");
}

// The yz:: prefix is needed because this slot has the same name.
void TestMergeLines::concatEntry() {
    QFETCH(QString, path);
    QFETCH(QString, entry);
    QCOMPARE(yz::concatEntry(path), entry);
}

// fileListText ends every entry, including the last, with CRLF. pairListText puts CRLF between its
// two entries only.
void TestMergeLines::listTexts() {
    QCOMPARE(fileListText({QStringLiteral("/w/1.mkv"), QStringLiteral("/w/2a.mkv")}),
             QStringLiteral("file '/w/1.mkv'\r\nfile '/w/2a.mkv'\r\n"));
    QCOMPARE(fileListText({QStringLiteral("/w/1.mkv")}), QStringLiteral("file '/w/1.mkv'\r\n"));
    QCOMPARE(pairListText(QStringLiteral("/w1/1.mkv"), QStringLiteral("/w2/3a.mkv")),
             QStringLiteral("file '/w1/1.mkv'\r\nfile '/w2/3a.mkv'"));

    // Written as UTF-8 without a byte-order mark, replacing an earlier file.
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("list.txt"));
    // A 500-byte file is written first. Its tail would survive an overwrite in place, so an exact
    // read-back shows the old file is replaced. The expected bytes are plain UTF-8, with no
    // byte-order mark.
    QVERIFY(writeFile(list, QByteArray(500, 'x')));
    QVERIFY(writeListFile(list, pairListText(QStringLiteral("/视频/1.mkv"), QStringLiteral("/w/2.mkv"))));
    QFile f(list);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QStringLiteral("file '/视频/1.mkv'\r\nfile '/w/2.mkv'").toUtf8());
}

// The name is "<first>_<second>_<title>.<ext>". A slash is added only when the folder lacks one.
// Dots in the title are kept, and "%1" stays literal.
void TestMergeLines::outputName() {
    QCOMPARE(mergeOutputName(QStringLiteral("/out"), 2, 3, QStringLiteral("clip.two"), QStringLiteral("ts")),
             QStringLiteral("/out/2_3_clip.two.ts"));
    QCOMPARE(mergeOutputName(QStringLiteral("/out/"), 1, 1, QStringLiteral("%1 x"), QStringLiteral("mp4")),
             QStringLiteral("/out/1_1_%1 x.mp4"));
}

// Parts whose names hold blanks, both quotes, "$", CJK and a leading "-" are joined by the
// tool through a list file and the pair line.
void TestMergeLines::awkwardNamesJoin() {
    // The work folder itself holds a single quote and "$", so the list path and the output path
    // are awkward too.
    QTemporaryDir dir;
    const QString work = dir.path() + QStringLiteral("/work '$x'/");
    QVERIFY(QDir().mkpath(work));
    const QString first = dir.path() + QStringLiteral("/-it's a \"clip\" $HOME 视频.mkv");
    const QString second = dir.path() + QStringLiteral("/''.mkv");
    QVERIFY(makeClip(first, 1.0, QSize(64, 48)));
    QVERIFY(makeClip(second, 1.0, QSize(64, 48)));
    // pairListPath must name the list that joinPairLine reads; otherwise the tool finds no list.
    QVERIFY(writeListFile(pairListPath(work), pairListText(first, second)));
    const QString joined = work + QStringLiteral("joined.mkv");
    const ToolResult result = runTool(ffmpegPath(), joinPairLine(work, joined));
    QVERIFY(result.succeeded());
    // Two 1-second clips joined should last about 2 seconds, within 0.2.
    QVERIFY(qAbs(mediaDuration(joined) - 2.0) < 0.2);
}

QTEST_APPLESS_MAIN(TestMergeLines)
#include "test_merge_lines.moc"
