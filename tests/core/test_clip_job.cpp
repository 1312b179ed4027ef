// The clip job over a list: which work file each run reads and writes, the statuses a row
// goes through, failed runs, where outputs go, the font put beside the tool, and stopping.

#include "jobs/clip/clip_job.h"
#include "lists/video_list.h"
#include "support/test_support.h"
#include "tool/path_helpers.h"
#include "tool/run_directory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace yz;
using namespace yz::test;

namespace {

struct Outcome {
    QList<QStringList> statuses; // every status each row showed, in order
    QList<QStringList> lines;    // dry run: the lines each item planned
    QStringList finished;        // the final status of each item that ended
    QStringList outputs;
};

// Runs the job to its end, recording every status the list showed.
Outcome runJob(ClipJob &job, VideoList &list, const ClipOptions &options) {
    Outcome o;
    for (int row = 0; row < list.itemCount(); ++row) {
        o.statuses.append(QStringList());
        o.lines.append(QStringList());
    }
    const int column = list.statusColumn();
    const auto record = QObject::connect(
        &list, &VideoList::dataChanged, &list, [&](const QModelIndex &from, const QModelIndex &to) {
            for (int row = from.row(); row <= to.row(); ++row) {
                const QString text = list.itemText(row, column);
                if (o.statuses[row].value(o.statuses[row].size() - 1) != text)
                    o.statuses[row].append(text);
            }
        });
    const auto planned =
        QObject::connect(&job, &BatchJob::commandPlanned, &job,
                         [&](int item, const QString &, const QString &line) { o.lines[item].append(line); });
    const auto ended =
        QObject::connect(&job, &BatchJob::itemFinished, &job,
                         [&](int, const QString &status, const QString &output, const QString &) {
                             o.finished.append(status);
                             o.outputs.append(output);
                         });
    QEventLoop loop;
    QObject::connect(&job, &BatchJob::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    if (job.start(options))
        loop.exec();
    job.wait();
    QObject::disconnect(record);
    QObject::disconnect(planned);
    QObject::disconnect(ended);
    return o;
}

QByteArray digest(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1)
                                       : QByteArray();
}

// "in>out" of a dry-run line, by file name: the first input and the last argument.
QString flow(const QString &line) {
    const QStringList tokens = ArgLine::splitCommandLine(line);
    return fileTitle(tokens.value(tokens.indexOf(QStringLiteral("-i")) + 1), true) + u'>' +
           fileTitle(tokens.value(tokens.size() - 1), true);
}

const QString kRemuxing = QStringLiteral("正在转码");
const QString kRemuxed = QStringLiteral("转码成功");
const QString kSaving = QStringLiteral("正在保存");
const QString kDone = QStringLiteral(">任务完成<");

} // namespace

class TestClipJob : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void workFiles_data();
    void workFiles();
    void statusSequences_data();
    void statusSequences();
    void failedRunStopsTheRow();
    void valuesThatAreNoNumbersStopEveryRow();
    void outputsNeverReplaceSources();
    void fontBesideTheTool_data();
    void fontBesideTheTool();
    void stopDuringSecondRow();
    void abortRemovesUnfinishedOutput();

private:
    QTemporaryDir m_media;
    QString m_clip;  // 1 s, 160x120, with sound
    QString m_image; // a small PNG
};

void TestClipJob::initTestCase() {
    m_clip = m_media.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(makeClip(m_clip, 1.0));
    m_image = m_media.filePath(QStringLiteral("logo.png"));
    int code = -1;
    runFfmpeg({QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("color=c=red:s=32x16"), QStringLiteral("-frames:v"), QStringLiteral("1"),
               m_image},
              &code);
    QCOMPARE(code, 0);
}

// Which work file each run reads and writes: the remux writes <i>.mkv, every edit reads the
// current side and writes the other, and the save reads the current side.
void TestClipJob::workFiles_data() {
    QTest::addColumn<ClipOptions>("options");
    QTest::addColumn<QStringList>("flows"); // of row 2

    ClipOptions o;
    QTest::newRow("no edit") << o << QStringList{"clip.mp4>2.mkv", "2.mkv>clip_new.mp4"};
    o.hflip = true;
    QTest::newRow("one edit saves from a")
        << o << QStringList{"clip.mp4>2.mkv", "2.mkv>2a.mkv", "2a.mkv>clip_new.mp4"};
    o.watermark = true;
    o.watermarkPath = QStringLiteral("/p/logo.png");
    QTest::newRow("flip and watermark")
        << o << QStringList{"clip.mp4>2.mkv", "2.mkv>2a.mkv", "2a.mkv>2.mkv", "2.mkv>clip_new.mp4"};
    o = ClipOptions();
    o.trimHead = true;
    o.headSeconds = QStringLiteral("0.5"); // the trim measures against the clip's real second
    o.sharpen = o.removeColour = true;
    QTest::newRow("trim first, three edits") << o
                                             << QStringList{"clip.mp4>2.mkv", "2.mkv>2a.mkv", "2a.mkv>2.mkv",
                                                            "2.mkv>2a.mkv", "2a.mkv>clip_new.mp4"};
    o = ClipOptions();
    o.mergeAudio = true;
    o.audioPath = QStringLiteral("/m/2.mkv"); // its copy must not take a work file's name
    QTest::newRow("audio mix") << o
                               << QStringList{"clip.mp4>2.mkv", "2.mkv>audio.mkv", "2.mkv>2a.mkv",
                                              "2a.mkv>clip_new.mp4"};
}

void TestClipJob::workFiles() {
    QFETCH(ClipOptions, options);
    QFETCH(QStringList, flows);
    RunDir run;
    VideoList list(ListKind::Clip);
    list.appendVideos({m_clip, m_clip}, {QStringLiteral("00:00:10"), QStringLiteral("00:00:10")});
    ClipJob job(&list);
    options.dryRun = true;
    options.folder = run.path() + QStringLiteral("/out");
    const Outcome o = runJob(job, list, options);
    QCOMPARE(o.lines.size(), 2);
    QStringList got;
    for (const QString &line : o.lines.at(1))
        got.append(flow(line));
    QCOMPARE(got, flows);
    // A dry run touches nothing.
    QVERIFY(!QFileInfo::exists(options.folder));
    QCOMPARE(list.itemText(0, list.statusColumn()), QString());
}

void TestClipJob::statusSequences_data() {
    QTest::addColumn<ClipOptions>("options");
    QTest::addColumn<QStringList>("statuses");

    ClipOptions o;
    QTest::newRow("no edit") << o << QStringList{kRemuxing, kRemuxed, kSaving, kDone};
    o.hflip = true;
    o.watermark = true; // the path is set by the test
    QTest::newRow("flip and watermark")
        << o << QStringList{kRemuxing,      kRemuxed,       "正在水平翻转", "已水平翻转",
                            "添加图片水印", "已加图片水印", kSaving,        kDone};
    o = ClipOptions();
    o.removeSound = o.blurBorder = true;
    QTest::newRow("blur after the sound is gone")
        << o << QStringList{kRemuxing,      kRemuxed,     "正在去声音", "视频已无声",
                            "正在虚化背景", "背景已虚化", kSaving,      kDone};
}

// Real runs: the statuses of a row, and an output the tool reads.
void TestClipJob::statusSequences() {
    QFETCH(ClipOptions, options);
    QFETCH(QStringList, statuses);
    RunDir run;
    VideoList list(ListKind::Clip);
    list.appendVideo(m_clip, QStringLiteral("00:00:01"));
    ClipJob job(&list);
    options.folder = run.path() + QStringLiteral("/out"); // made by the job
    options.watermarkPath = m_image;
    const Outcome o = runJob(job, list, options);
    QCOMPARE(o.statuses.at(0), statuses);
    QCOMPARE(o.outputs, QStringList{run.path() + QStringLiteral("/out/clip.mp4")});
    QVERIFY(mediaDuration(o.outputs.at(0)) > 0.5);
    QCOMPARE(filesIn(run.path() + QStringLiteral("/out")), QStringList{"clip.mp4"});
    QVERIFY(!QFileInfo::exists(ClipJob::workFolderPath()));
}

// A run that fails stops its row with the step's name; nothing is saved for it; the next
// row goes on.
void TestClipJob::failedRunStopsTheRow() {
    RunDir run;
    VideoList list(ListKind::Clip);
    const QString missing = m_media.filePath(QStringLiteral("gone.mp4"));
    list.appendVideos({missing, m_clip, m_clip});
    ClipJob job(&list);
    ClipOptions options;
    options.folder = run.path() + QStringLiteral("/out");
    options.hflip = true;
    Outcome o = runJob(job, list, options);
    QCOMPARE(o.finished, (QStringList{"失败：正在转码", kDone, kDone}));
    QCOMPARE(filesIn(options.folder), (QStringList{"clip.mp4", "clip_new.mp4"}));

    // A watermark image that is not there: the row never reaches its save.
    VideoList one(ListKind::Clip);
    one.appendVideo(m_clip);
    ClipJob second(&one);
    options.folder = run.path() + QStringLiteral("/out2");
    options.watermark = true;
    options.watermarkPath = m_media.filePath(QStringLiteral("no-such-logo.png"));
    o = runJob(second, one, options);
    QCOMPARE(o.finished, QStringList{"失败：添加图片水印"});
    QCOMPARE(o.outputs, QStringList{QString()});
    QCOMPARE(o.statuses.at(0).last(), QStringLiteral("失败：添加图片水印"));
    QVERIFY(!o.statuses.at(0).contains(kSaving));
    QCOMPARE(filesIn(options.folder), QStringList());
    QVERIFY(!QFileInfo::exists(ClipJob::workFolderPath()));
}

// Values that cannot stand in their line fail every row with a clear status; no tool runs.
void TestClipJob::valuesThatAreNoNumbersStopEveryRow() {
    RunDir run(fakeToolPath());
    VideoList list(ListKind::Clip);
    list.appendVideos({m_clip, m_clip});
    ClipJob job(&list);
    ClipOptions options;
    options.folder = run.path() + QStringLiteral("/out");
    options.frameRate = true;
    options.fps = QStringLiteral("25 -y /tmp/x");
    const Outcome o = runJob(job, list, options);
    const QString status = QStringLiteral("失败：帧速率必须是大于0的数字或分数，现在是“25 -y /tmp/x”。");
    QCOMPARE(o.finished, (QStringList{status, status}));
    QCOMPARE(o.statuses.at(1), QStringList{status});
    QCOMPARE(filesIn(options.folder), QStringList());
}

// Saving into the source's own folder in its own format never replaces it; two sources of
// one name get two outputs.
void TestClipJob::outputsNeverReplaceSources() {
    RunDir run;
    const QString folder = run.path() + QStringLiteral("/videos");
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
    const QString source = folder + QStringLiteral("/clip.mp4");
    const QString twin = folder + QStringLiteral("/sub/clip.mp4");
    QVERIFY(QFile::copy(m_clip, source));
    QVERIFY(QFile::copy(m_clip, twin));
    const QByteArray before = digest(source);

    VideoList list(ListKind::Clip);
    list.appendVideos({source, twin});
    ClipJob job(&list);
    ClipOptions options;
    options.folder = folder;
    options.vflip = true;
    const Outcome o = runJob(job, list, options);
    QCOMPARE(o.finished, (QStringList{kDone, kDone}));
    QCOMPARE(o.outputs, (QStringList{folder + "/clip_new.mp4", folder + "/clip_new_new.mp4"}));
    QCOMPARE(digest(source), before);
    QCOMPARE(filesIn(folder), (QStringList{"clip.mp4", "clip_new.mp4", "clip_new_new.mp4"}));
}

// The font goes beside the tool for the run and is removed after it, unless it was there
// already.
void TestClipJob::fontBesideTheTool_data() {
    QTest::addColumn<bool>("alreadyThere");
    QTest::newRow("copied by the job") << false;
    QTest::newRow("already beside the tool") << true;
}

void TestClipJob::fontBesideTheTool() {
    QFETCH(bool, alreadyThere);
    const QString font = testFont();
    if (font.isEmpty())
        QSKIP("no font installed");
    RunDir run;
    const QString placed = joinPath(parentFolder(toolPath()), fileTitle(font, true));
    if (alreadyThere)
        QVERIFY(QFile::copy(font, placed));

    VideoList list(ListKind::Clip);
    list.appendVideo(m_clip);
    ClipJob job(&list);
    bool presentDuringRun = false;
    connect(
        &job, &BatchJob::itemStarted, &job, [&] { presentDuringRun = QFileInfo::exists(placed); },
        Qt::DirectConnection);
    ClipOptions options;
    options.folder = run.path() + QStringLiteral("/out");
    options.subtitle = true;
    options.subtitleText = QStringLiteral("It's 100%: ok");
    options.fontFile = font;
    const Outcome o = runJob(job, list, options);
    QCOMPARE(o.finished, QStringList{kDone});
    QVERIFY(presentDuringRun);
    QCOMPARE(QFileInfo::exists(placed), alreadyThere);
    QCOMPARE(filesIn(parentFolder(toolPath())).size(), alreadyThere ? 2 : 1);
}

// A stop asked during row 2 of 3 lets row 2 finish; row 3 keeps its status; the work folder goes.
void TestClipJob::stopDuringSecondRow() {
    RunDir run;
    VideoList list(ListKind::Clip);
    list.appendVideos({m_clip, m_clip, m_clip});
    list.setItemText(2, list.statusColumn(), QStringLiteral("earlier"));
    ClipJob job(&list);
    connect(
        &job, &BatchJob::itemStarted, &job,
        [&](int item) {
            if (item == 1)
                job.requestStop();
        },
        Qt::DirectConnection);
    ClipOptions options;
    options.folder = run.path() + QStringLiteral("/out");
    options.hflip = true;
    const Outcome o = runJob(job, list, options);
    QCOMPARE(o.finished, (QStringList{kDone, kDone}));
    QCOMPARE(list.itemText(1, list.statusColumn()), kDone);
    QCOMPARE(list.itemText(2, list.statusColumn()), QStringLiteral("earlier"));
    QCOMPARE(filesIn(options.folder), (QStringList{"clip.mp4", "clip_new.mp4"}));
    QVERIFY(!QFileInfo::exists(ClipJob::workFolderPath()));
}

// Stopping at once ends the save that is under way and removes what it had written.
void TestClipJob::abortRemovesUnfinishedOutput() {
    RunDir run;
    const QString started = run.path() + QStringLiteral("/save-started");
    // Work files are made by the real tool; the save writes a little and hangs.
    QVERIFY(installScriptTool(QStringLiteral("case \"$last\" in */v_tempx/*) exec '%1' \"$@\";; esac\n"
                                             "printf partial > \"$last\"; : > '%2'; exec sleep 600")
                                  .arg(ffmpegPath(), started)));
    VideoList list(ListKind::Clip);
    list.appendVideos({m_clip, m_clip});
    ClipJob job(&list);
    ClipOptions options;
    options.folder = run.path() + QStringLiteral("/out");
    options.halo = true;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &job, [&] {
        if (QFileInfo::exists(started)) {
            poll.stop();
            job.abortNow();
        }
    });
    poll.start(20);
    const Outcome o = runJob(job, list, options);
    QCOMPARE(o.finished, QStringList{ClipJob::stoppedStatus()});
    QCOMPARE(filesIn(options.folder), QStringList());
    QVERIFY(!QFileInfo::exists(ClipJob::workFolderPath()));
}

QTEST_GUILESS_MAIN(TestClipJob)
#include "test_clip_job.moc"
