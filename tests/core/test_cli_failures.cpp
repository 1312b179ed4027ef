// What a user reads when a run fails, through yanzhou-cli: the status and the reason field of
// each result line, and for what can be known at the start, a message before any tool run.

#include "support/test_support.h"
#include "tool/run_directory.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <optional>

using namespace yz::test;

namespace {

// Puts a tool at bin/ffmpeg that logs the arguments of every run, then runs the real one.
bool installLoggingTool(const QString &log) {
    const QString script =
        QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\nexec '%2' \"$@\"\n").arg(log, ffmpegPath());
    QFile::remove(yz::toolPath());
    return writeFile(yz::toolPath(), script.toUtf8()) &&
           QFile::setPermissions(yz::toolPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString readText(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A tmpfs mounted for one test and unmounted when it ends, also when it fails.
class TmpfsMount {
public:
    TmpfsMount(const QString &dir, const QString &options) : m_dir(dir) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          options, QStringLiteral("tmpfs"), dir});
        m_mounted = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        m_error = QString::fromLocal8Bit(p.readAll()).trimmed();
    }
    ~TmpfsMount() {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_dir});
    }
    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }

private:
    QString m_dir;
    bool m_mounted = false;
    QString m_error;
};

} // namespace

class TestCliFailures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failures_data();
    void failures();
};

// Each row: the command (SRC stands for the source the row makes, DIR for the run's folder),
// then either the message of a refused start (no tool run on the source), or the result line's
// status and reason.
void TestCliFailures::failures_data() {
    QTest::addColumn<QString>("source"); // what the source is: "clip", "big", "text", "vp8"
    QTest::addColumn<QString>("mount");  // a tmpfs at DIR/mnt with these options; empty for none
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("refusal"); // the start's message; empty when the run starts
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("reason");

    QTest::newRow("output folder below a file")
        << "clip"
        << "" << QStringList{"convert", "--into", "DIR/file.txt/out", "SRC"}
        << "无法创建保存位置“DIR/file.txt/out”：“DIR/file.txt”不是文件夹。"
        << ""
        << "";
    QTest::newRow("read-only output folder")
        << "clip"
        << "ro,size=1m" << QStringList{"convert", "--into", "DIR/mnt", "SRC"}
        << "保存位置“DIR/mnt”无法写入：磁盘只读。"
        << ""
        << "";
    QTest::newRow("merge into a read-only folder")
        << "clip"
        << "ro,size=1m" << QStringList{"merge", "--into", "DIR/mnt", "--first", "SRC", "--second", "SRC"}
        << "保存位置“DIR/mnt”无法写入：磁盘只读。"
        << ""
        << "";
    QTest::newRow("missing watermark")
        << "clip"
        << "" << QStringList{"clip", "--into", "DIR/out", "--hflip", "--watermark", "DIR/logo.png", "SRC"}
        << "水印图片“DIR/logo.png”不存在。"
        << ""
        << "";
    // A preview checks the named files once, as a run does, before the tool touches a video.
    QTest::newRow("preview with a missing watermark")
        << "clip"
        << ""
        << QStringList{"clip", "--preview", "0.2", "--into", "DIR/out", "--watermark", "DIR/logo.png", "SRC"}
        << "水印图片“DIR/logo.png”不存在。"
        << ""
        << "";
    QTest::newRow("watermark that is no picture")
        << "clip"
        << "" << QStringList{"clip", "--into", "DIR/out", "--watermark", "DIR/file.txt", "SRC"}
        << "水印图片“DIR/file.txt”不是图片文件。"
        << ""
        << "";
    QTest::newRow("audio without sound")
        << "clip"
        << "" << QStringList{"clip", "--into", "DIR/out", "--audio", "DIR/file.txt", "SRC"}
        << "音频文件“DIR/file.txt”里没有声音。"
        << ""
        << "";
    QTest::newRow("full disk (convert, ffmpeg exits 0)")
        << "big"
        << "size=64k" << QStringList{"convert", "--format", "mkv", "--into", "DIR/mnt", "SRC"} << ""
        << "转换失败"
        << "磁盘空间不足";
    QTest::newRow("full disk (merge)")
        << "big"
        << "size=64k"
        << QStringList{"merge", "--format", "mkv", "--into", "DIR/mnt", "--first", "SRC", "--second", "SRC"}
        << ""
        << "失败：封装"
        << "磁盘空间不足";
    QTest::newRow("text file as a source") << "text"
                                           << "" << QStringList{"convert", "--into", "DIR/out", "SRC"} << ""
                                           << "不是视频文件"
                                           << "无法读取：文件为空、不完整或不是媒体文件";
    QTest::newRow("clip of a text file")
        << "text"
        << "" << QStringList{"clip", "--into", "DIR/out", "--hflip", "SRC"} << ""
        << "不是视频文件"
        << "无法读取：文件为空、不完整或不是媒体文件";
}

void TestCliFailures::failures() {
    QFETCH(QString, source);
    QFETCH(QString, mount);
    QFETCH(QStringList, args);
    QFETCH(QString, refusal);
    QFETCH(QString, status);
    QFETCH(QString, reason);

    RunDir run;
    const QString dir = run.path();
    const QString log = dir + "/tool.log";
    QVERIFY(installLoggingTool(log));
    QVERIFY(writeFile(dir + "/file.txt", "not a video\n"));
    const QString src = dir + "/src." + (source == "vp8" ? "webm" : "mp4");
    if (source == "clip")
        QVERIFY(makeClip(src, 0.5));
    else if (source == "big") // larger than the 64 KiB file system it is written into
        QVERIFY(makeClip(src, 3.0, QSize(640, 480), "yuv420p", true, {"-c:v", "mpeg4", "-q:v", "2"}));
    else if (source == "vp8")
        QVERIFY(makeClip(src, 0.5, QSize(160, 120), "yuv420p", false, {"-c:v", "libvpx"}));
    else
        QVERIFY(writeFile(src, "hello\n"));

    std::optional<TmpfsMount> mounted;
    if (!mount.isEmpty()) {
        QVERIFY(QDir().mkpath(dir + "/mnt"));
        mounted.emplace(dir + "/mnt", mount);
        if (!mounted->mounted())
            QSKIP(qPrintable("cannot mount a tmpfs here (" + mounted->error() + "): the test needs root"));
    }

    for (QString &arg : args)
        arg.replace("SRC", src).replace("DIR", dir);
    const CliRun r = runCli(args, run);
    const QString tools = readText(log);

    if (!refusal.isEmpty()) {
        refusal.replace("DIR", dir);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(refusal), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        // The checks may ask the tool about a named file, never run it on the source.
        QVERIFY2(!tools.contains(src), qPrintable(tools));
        QVERIFY(!QFileInfo::exists(dir + "/v_temp1") && !QFileInfo::exists(dir + "/v_tempx"));
        return;
    }
    QCOMPARE(r.exitCode, 1);
    const QStringList lines = r.lines();
    QVERIFY2(!lines.isEmpty(), qPrintable(r.err));
    for (const QString &line : lines) {
        const QStringList fields = line.split(u'\t');
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields.at(0), status);
        QCOMPARE(fields.at(1), QStringLiteral("-"));
        QCOMPARE(fields.at(3), reason);
    }
    QVERIFY2(r.err.contains(QStringLiteral("完成 0 个，失败 %1 个，已停止 0 个").arg(lines.size())),
             qPrintable(r.err));
    // Nothing half-written stays behind.
    if (args.contains(dir + "/mnt"))
        QCOMPARE(filesIn(dir + "/mnt"), QStringList());
}

QTEST_GUILESS_MAIN(TestCliFailures)
#include "test_cli_failures.moc"
