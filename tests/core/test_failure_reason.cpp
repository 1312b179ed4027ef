// The reason a failed run is given, read from what ffmpeg printed (5.1 as Debian 12 ships it,
// and the context-prefixed lines of 7.x), and the write failures that ffmpeg before 7 ends
// with exit status 0.

#include "tool/failure_reason.h"

#include <QTest>

using namespace yz;

namespace {

// Input header that ffmpeg prints before any error. Many rows prepend it, so the reason has to be
// found past its Duration and Stream lines. Rows that add nothing else after it, or only routine
// or closing lines, expect no reason at all.
const QString kInput = QStringLiteral(
    "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'big.mp4':\n"
    "  Duration: 00:00:03.00, start: 0.000000, bitrate: 583 kb/s\n"
    "  Stream #0:0[0x1](und): Video: mpeg4 (Simple Profile) (mp4v / 0x7634706D), yuv420p, 640x480 [SAR 1:1 "
    "DAR 4:3], 495 kb/s, 25 fps, 25 tbr, 12800 tbn (default)\n");

} // namespace

// Each private slot ending in _data fills a table of named rows. The slot of the same name without
// the suffix runs once per row and reads that row's columns with QFETCH.
class TestFailureReason : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reasons_data();
    void reasons();
    void writeFailures_data();
    void writeFailures();
    void inputCut_data();
    void inputCut();
};

// Each row pairs captured ffmpeg output with the exact text failureReason must return. An empty
// QString in the reason column means the output gives no reason.
void TestFailureReason::reasons_data() {
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("reason");

    // The error follows a progress line ended by a bare carriage return, and further figures and a
    // closing error come after it. The system error text "No space left on device" must still
    // decide the reason.
    QTest::newRow("full disk at the trailer (5.1, exit 0)")
        << kInput +
               "Output #0, matroska, to 'tiny/x.mkv':\nStream mapping:\n  Stream #0:0 -> #0:0 (copy)\nPress "
               "[q] "
               "to stop, [?] for help\nframe=    0 fps=0.0 q=-1.0 size=       1kB time=00:00:00.00 "
               "bitrate=N/A "
               "speed=N/A    \rError writing trailer of tiny/x.mkv: No space left on device\nframe=   75 "
               "fps=0.0 q=-1.0 Lsize=      64kB time=00:00:03.01 bitrate= 173.7kbits/s speed=2.23e+03x    \n"
               "video:185kB audio:26kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: "
               "unknown\nError closing file tiny/x.mkv: No space left on device\n"
        << failureReasons::NoSpace;
    // The line blames "incorrect codec parameters", but its system error text is a full disk. The
    // expected NoSpace shows that the error text after the colon counts, not the guess in
    // parentheses.
    QTest::newRow("full disk at the header, blamed on the codec parameters")
        << kInput +
               "Could not write header for output file #0 (incorrect codec parameters ?): No space left on "
               "device\nError initializing output stream 0:1 -- \nStream mapping:\n  Stream #0:0 -> #0:0 "
               "(copy)\n    Last message repeated 1 times\n"
        << failureReasons::NoSpace;
    // In 7.x each line begins with a bracketed context such as "[out#0/mkv @ 0x5581]". The same
    // error text must give the same reason as the bare 5.1 line.
    QTest::newRow("full disk (7.x)")
        << "[out#0/mkv @ 0x5581] Error writing trailer: No space left on device\n"
           "[out#0/mkv @ 0x5581] Error closing file: No space left on device\n"
        << failureReasons::NoSpace;
    // In 5.1 the unwritable folder shows only as a path, here the hidden part file, followed by
    // "Permission denied".
    QTest::newRow("folder not writable (5.1)") << kInput + "ro/.x.part12-1.mkv: Permission denied\n"
                                               << failureReasons::Permission;
    QTest::newRow("folder not writable (7.x)")
        << "[out#0/mp4 @ 0x55] Error opening output ro/x.mp4: Permission denied\nError opening output file "
           "ro/x.mp4.\nError opening output files: Permission denied\n"
        << failureReasons::Permission;
    // "Read-only file system" is its own reason, distinct from Permission, although both mean the
    // file cannot be written.
    QTest::newRow("read-only file system") << "/media/cd/x.mp4: Read-only file system\n"
                                           << failureReasons::ReadOnly;
    QTest::newRow("missing source (5.1)") << "nonexist.mp4: No such file or directory\n"
                                          << failureReasons::Missing;
    QTest::newRow("missing source (7.x)")
        << "[in#0 @ 0x55] Error opening input: No such file or directory\nError opening input file "
           "nonexist.mp4.\nError opening input files: No such file or directory\n"
        << failureReasons::Missing;
    // Of the three lines, only the last one's "Invalid data found when processing input" decides
    // NotMedia. The low-score and moov warnings before it do not.
    QTest::newRow("text file named .mp4")
        << "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55ceb69f5880] Format mov,mp4,m4a,3gp,3g2,mj2 detected only with low "
           "score of 1, misdetection possible!\n[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55ceb69f5880] moov atom not "
           "found\nt.mp4: Invalid data found when processing input\n"
        << failureReasons::NotMedia;
    // codecRefused takes the container in capitals and the codec name from the muxer's "not
    // compatible with flv" line. The later "Function not implemented" must not override it.
    QTest::newRow("VP8 into FLV")
        << kInput +
               "[flv @ 0x55d789423980] Video codec vp8 not compatible with flv\nCould not write header for "
               "output file #0 (incorrect codec parameters ?): Function not implemented\nError initializing "
               "output stream 0:0 -- \n"
        << failureReasons::codecRefused("FLV", "vp8");
    QTest::newRow("Opus into FLV") << "[flv @ 0x5598db045a40] Audio codec opus not compatible with flv\n"
                                   << failureReasons::codecRefused("FLV", "opus");
    // The codec comes from "Could not find tag for codec rawvideo" and the container from the
    // muxer's bracket, written as MP4.
    QTest::newRow("raw video into MP4")
        << "[mp4 @ 0x558589435200] Could not find tag for codec rawvideo in stream #0, codec not currently "
           "supported in container\nCould not write header for output file #0 (incorrect codec parameters "
           "?): "
           "Invalid argument\n"
        << failureReasons::codecRefused("MP4", "rawvideo");
    // The muxer's message names no codec, so the plain CodecRefused text is expected instead of a
    // codecRefused(...) built with names.
    QTest::newRow("raw RGB into Matroska, no codec named")
        << "[matroska @ 0x562f] Raw RGB is not supported Natively in Matroska, you can use AVI or NUT or\nIf "
           "you would like to store it anyway using VFW mode, enable allow_raw_vfw (-allow_raw_vfw 1)\nCould "
           "not write header for output file #0 (incorrect codec parameters ?): Invalid argument\n"
        << failureReasons::CodecRefused;
    QTest::newRow("out of memory") << "[h264 @ 0x55] Cannot allocate memory\nConversion failed!\n"
                                   << failureReasons::Memory;
    QTest::newRow("input/output error") << "x.mp4: Input/output error\n" << failureReasons::IoError;
    // The missing encoder's name is taken from between the quotes of "Unknown encoder".
    QTest::newRow("encoder missing") << kInput + "Unknown encoder 'libx264'\n"
                                     << failureReasons::toolLacks("libx264");
    // The filter's name comes from "No such filter: 'drawtext'". The reinitialising, injection and
    // "Conversion failed!" lines that follow it are consequences and are passed over.
    QTest::newRow("filter missing")
        << "[AVFilterGraph @ 0x557f] No such filter: 'drawtext'\nError reinitializing filters!\nFailed to "
           "inject frame into filter network: Invalid argument\nError while processing the decoded data for "
           "stream #0:0\nConversion failed!\n"
        << failureReasons::toolLacks("drawtext");
    // The first line that states a cause wins over later consequences and the aac closing figures.
    // The expected text has both bracketed prefixes removed.
    QTest::newRow("other error: the cause, not its consequences")
        << kInput +
               "[Parsed_scale_0 @ 0x55f8] [IMGUTILS @ 0x7ffe] Picture size 99999x99999 is invalid\nError "
               "reinitializing filters!\nFailed to inject frame into filter network: Invalid argument\nError "
               "while processing the decoded data for stream #0:0\n[aac @ 0x5614] Qavg: 102.568\n[aac @ "
               "0x5614] 2 frames left in the queue on closing\nConversion failed!\n"
        << failureReasons::toolSays("Picture size 99999x99999 is invalid");
    // The expected text is the filter's complaint without its final full stop. The later "Failed
    // to configure input pad" line and the encoder's queue note do not win.
    QTest::newRow("filter refuses its options")
        << "[Parsed_delogo_0 @ 0x55] Logo area is outside of the frame.\n[Parsed_delogo_0 @ 0x55] Failed to "
           "configure input pad on Parsed_delogo_0\nError reinitializing filters!\n[libx264 @ 0x56] 32 "
           "frames "
           "left in the queue on closing\nConversion failed!\n"
        << failureReasons::toolSays("Logo area is outside of the frame");
    // With no error wording, the reason is the last line that is not routine. The progress line
    // ending in a carriage return counts as routine.
    QTest::newRow("no error word: the last line that is not routine")
        << "fake tool failing\nframe=  1 fps=0.0 q=-1.0 size= 1kB time=00:00:00.04 bitrate=N/A speed=N/A\r"
        << failureReasons::toolSays("fake tool failing");
    // The 207-character line (7 for "Error: " plus 200 x) is cut to its first 119 characters,
    // "Error: " and 112 x, and an ellipsis is added.
    QTest::newRow("long line shortened") << "Error: " + QString(200, u'x') + "\n"
                                         << failureReasons::toolSays("Error: " + QString(112, u'x') + "…");
    // What 5.1 prints when another program sends it SIGTERM: it closes the file, prints its
    // figures and exits with 255; without the signal's line only figures would be left.
    const QString closingFigures =
        "video:4kB audio:0kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: 36.5%\n"
        "[libx264 @ 0x5631] frame I:1     Avg QP:21.32  size:  2425\n"
        "[libx264 @ 0x5631] consecutive B-frames: 20.0%  0.0%  0.0% 80.0%\n"
        "[libx264 @ 0x5631] mb P  I16..4:  4.0%  1.7%  0.3%  P16..4: 11.0%  2.7%  2.7%  0.0%  0.0%\n"
        "[libx264 @ 0x5631] coded y,u,v intra: 12.9% 10.2% 10.8% inter: 0.7% 0.7% 0.7%\n"
        "[libx264 @ 0x5631] ref B L1: 96.0%  4.0%\n"
        "[libx264 @ 0x5631] kb/s:121.12\n"
        "[aac @ 0x5631] Qavg: 108.159\n";
    // The signal number is passed on as text, read from "received signal 15".
    QTest::newRow("ended from outside") << closingFigures + "Exiting normally, received signal 15.\n"
                                        << failureReasons::endedFromOutside("15");
    // The same closing figures without the signal line give no reason, even after the input
    // header.
    QTest::newRow("killed: closing figures are no reason") << kInput + closingFigures << QString();
    // NoTimestamps comes from the muxer's "unknown timestamp" line. The two "Invalid argument"
    // lines after it do not change the reason.
    QTest::newRow("copy into Matroska without timestamps")
        << kInput +
               "[matroska @ 0x55] Can't write packet with unknown timestamp\nav_interleaved_write_frame(): "
               "Invalid argument\nError writing trailer of x.mkv: Invalid argument\n"
        << failureReasons::NoTimestamps;
    QTest::newRow("nothing printed") << QString() << QString();
    QTest::newRow("only routine output") << kInput + "Press [q] to stop, [?] for help\n" << QString();
}

// Every row is checked twice: once as given and once with each line feed turned into CR LF. The
// copy is needed because QString::replace changes the string it is called on.
void TestFailureReason::reasons() {
    QFETCH(QString, output);
    QFETCH(QString, reason);
    QCOMPARE(failureReason(output), reason);
    // Windows line ends read the same.
    QCOMPARE(failureReason(QString(output).replace(u'\n', QStringLiteral("\r\n"))), reason);
}

// outputWriteFailed must be true when a trailer-write or file-closing error line appears, in
// either the 5.1 or the prefixed 7.x form. A run that ends with its normal muxing figures gives
// false.
void TestFailureReason::writeFailures_data() {
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("failed");
    QTest::newRow("trailer") << "Error writing trailer of x.mkv: No space left on device\n" << true;
    QTest::newRow("closing (7.x)") << "[out#0/mkv @ 0x55] Error closing file: Input/output error\n" << true;
    QTest::newRow("clean run")
        << kInput +
               "video:185kB audio:26kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: "
               "5.58%\n"
        << false;
}

void TestFailureReason::writeFailures() {
    QFETCH(QString, output);
    QFETCH(bool, failed);
    QCOMPARE(outputWriteFailed(output), failed);
}

// wholeLength says whether the run was meant to read the whole input. cut is what inputReadInPart
// must answer for that output.
void TestFailureReason::inputCut_data() {
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("wholeLength");
    QTest::addColumn<bool>("cut");
    // A stated Duration of 8 s, against which the progress time is compared.
    const QString eightSeconds =
        QStringLiteral("Input #0, mov,mp4, from 'a.mp4':\n  Duration: 00:00:08.00, start: 0\n");
    // Builds a final progress line whose time= field is the given clock time.
    const auto progress = [](const char *time) {
        return QStringLiteral("frame=  70 fps=0.0 q=-1.0 Lsize= 40kB time=%1 bitrate= 1kbits/s speed=99x\n")
            .arg(QString::fromUtf8(time));
    };
    // The demuxer's "partial file" line marks the input as cut even with wholeLength false. Rows
    // 191 and 192 show that a short progress time alone does not do this.
    QTest::newRow("MP4 index at the front, data cut")
        << eightSeconds + "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55] stream 0, offset 0xb28e: partial file\n" +
               progress("00:00:03.01")
        << false << true;
    QTest::newRow("Matroska cut") << eightSeconds + "[matroska,webm @ 0x55] File ended prematurely\n" +
                                         progress("00:00:03.01")
                                  << false << true;
    // 3.01 s read of 8 s stated, with the whole length wanted, counts as cut.
    QTest::newRow("far short of the stated length") << eightSeconds + progress("00:00:03.01") << true << true;
    QTest::newRow("short, but the run was not meant to read it all")
        << eightSeconds + progress("00:00:03.01") << false << false;
    QTest::newRow("whole") << eightSeconds + progress("00:00:07.98") << true << false;
    // 6.50 s of 8 s still counts as whole. The rows show only that the limit lies between 3.01 s
    // and 6.50 s.
    QTest::newRow("a little short") << eightSeconds + progress("00:00:06.50") << true << false;
    // A duration estimated from the bitrate is not trusted, so even 3.01 s of 8 s is not called
    // cut.
    QTest::newRow("length only estimated")
        << eightSeconds + "[mp3 @ 0x55] Estimating duration from bitrate, this may be inaccurate\n" +
               progress("00:00:03.01")
        << true << false;
    // Without a Duration line there is nothing to compare the progress time with, so the input is
    // not called cut.
    QTest::newRow("no length stated") << progress("00:00:03.01") << true << false;
}

void TestFailureReason::inputCut() {
    QFETCH(QString, output);
    QFETCH(bool, wholeLength);
    QFETCH(bool, cut);
    QCOMPARE(inputReadInPart(output, wholeLength), cut);
}

// QTEST_APPLESS_MAIN creates no application object, since these checks only parse text.
QTEST_APPLESS_MAIN(TestFailureReason)
#include "test_failure_reason.moc"
