// The conversion page's start button driving the job: captions and pictures through a run
// and a stop, the settings written at start, the page's options, and the window's shut-down.

#include "app/convert_controller.h"
#include "app/job_button.h"
#include "app/run_summary.h"
#include "app/video_list_view.h"
#include "jobs/convert/convert_job.h"
#include "lists/video_list.h"
#include "support/test_support.h"
#include "tool/run_directory.h"
#include "tool/settings_file.h"
#include "tool/stream_probe.h"
#include "tool/tool_runner.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

using namespace yz;
using namespace yz::test;

namespace {

QIcon coloured(Qt::GlobalColor colour) {
    QPixmap p(16, 16);
    p.fill(colour);
    return QIcon(p);
}

// The named controls of the conversion page, a list and its view, and the controller.
struct Page {
    // Declared first so it is built before, and destroyed after, every control parented to it; the
    // raw pointers below stay valid exactly as long as this widget lives.
    QWidget widget;
    // Must come before the view, which is handed this list's address at construction.
    VideoList list{ListKind::Convert};
    VideoListView *view = new VideoListView(&list, &widget);
    // Holds all nine radio buttons in creation order, so index i holds the button numbered i+1.
    QList<QRadioButton *> radios;
    QLineEdit *folder = new QLineEdit(&widget);
    QCheckBox *deleteSources = new QCheckBox(&widget);
    QPushButton *button = new QPushButton(QStringLiteral("开始转换"), &widget);
    QIcon startIcon = coloured(Qt::green);
    QIcon stopIcon = coloured(Qt::red);
    // Declared last so it is destroyed first, before the widget deletes the controls the
    // controller was given pointers to.
    std::unique_ptr<ConvertController> controller;

    Page() {
        auto *formats = new QButtonGroup(&widget);
        auto *location = new QButtonGroup(&widget);
        // Numbers 1 to 7 go into the format group and 8 to 9 into the location group; each group
        // is exclusive, so checking a button unchecks only others in its own group, and a format
        // and a location can both be checked.
        for (int i = 1; i <= 9; ++i) {
            auto *radio = new QRadioButton(&widget);
            radio->setObjectName(QStringLiteral("单选框%1").arg(i));
            (i <= 7 ? formats : location)->addButton(radio);
            radios.append(radio);
        }
        folder->setObjectName(QStringLiteral("编辑框1"));
        deleteSources->setObjectName(QStringLiteral("选择框1"));
        button->setObjectName(QStringLiteral("超级按钮13"));
        ConvertPageControls c;
        c.list = &list;
        // The first seven radios become the format choices; radio 8 is the save-beside-the-source
        // choice and radio 9 the save-into-a-folder choice, which the tests pick with radio(8) and
        // radio(9).
        c.formatRadios = {radios.begin(), radios.begin() + 7};
        c.besideRadio = radios[7];
        c.intoRadio = radios[8];
        c.folderEdit = folder;
        c.deleteSources = deleteSources;
        c.startButton = button;
        c.startIcon = startIcon;
        c.stopIcon = stopIcon;
        // Built only after every control exists and has its object name, since the controller
        // receives them all through c.
        controller = std::make_unique<ConvertController>(c);
    }

    // One-based, matching the radios' numbered names: radio(4) returns radios[3].
    QRadioButton *radio(int formNumber) const { return radios[formNumber - 1]; }
    ConvertJob *job() const { return controller->job(); }
    // Icons are compared by cacheKey, so the button must carry the very icon given to the
    // controller, not merely one of the same colour.
    bool shows(const QString &caption, const QIcon &icon, bool enabled) const {
        return button->text() == caption && button->icon().cacheKey() == icon.cacheKey() &&
               button->isEnabled() == enabled;
    }
    QString status(int row) const { return list.itemText(row, list.statusColumn()); }

    // Waits for the job's end as the window sees it: after the queued state change.
    bool waitIdle(int timeoutMs = 60000) {
        if (job()->state() == ConvertJob::State::Idle)
            return true;
        QEventLoop loop;
        // Queued, so the quit is posted as an event and the loop exits only after slots queued
        // earlier on the same signal, such as the controller's, have had their turn.
        QObject::connect(job(), &ConvertJob::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        // Bounds the wait so a job that never finishes fails the check instead of hanging the test
        // run.
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        job()->wait();
        // Delivers any state changes still queued after the job's thread is done, so state() and
        // the button reflect the end of the run.
        QCoreApplication::processEvents();
        return job()->state() == ConvertJob::State::Idle;
    }
};

// Settings keys are read under the controller's own section name, decoded from UTF-8.
QString section() {
    return QString::fromUtf8(ConvertController::SettingsSection);
}

} // namespace

class TestConvertController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyListAsksForVideosFirst();
    void captionsThroughAWholeRun();
    void stopCaptions();
    void besideWithNoFormatChecked();
    void shutDownEndsTheRunningTool_data();
    void shutDownEndsTheRunningTool();
    void stopNowEndsTheToolAtOnce();
    void pauseSuspendsTheToolUntilResumed();
    void rowsAddedDuringTheRunAreMade();
    void retryMakesOnlyTheRowsNotMade();
    void deletingSourcesAsksOnce();
};

void TestConvertController::emptyListAsksForVideosFirst() {
    RunDir run;
    Page page;
    QStringList messages;
    // Replaces the message dialog with a recorder of "title|text", so the test neither blocks on a
    // modal box nor needs to find it.
    page.controller->setMessageShower(
        [&](const QString &title, const QString &text) { messages << title + u'|' + text; });
    // A location and folder are set, so the empty list is the only reason left to refuse the
    // start.
    page.radio(9)->setChecked(true);
    page.folder->setText(run.path() + "/out");
    QTest::mouseClick(page.button, Qt::LeftButton);
    // The user is told what to do first; nothing is written.
    QCOMPARE(messages, QStringList{"友情提示：|请先添加要转换的视频。"});
    QVERIFY(page.shows("开始转换", page.startIcon, true));
    QCOMPARE(page.job()->state(), ConvertJob::State::Idle);
    // Neither the settings file nor the output folder exists afterwards, so the list check comes
    // before anything is written or created.
    QVERIFY(!QFile::exists(settingsPath()));
    QVERIFY(!QFileInfo::exists(run.path() + "/out"));
}

void TestConvertController::captionsThroughAWholeRun() {
    RunDir run;
    Page page;
    const QString a = run.path() + "/a.mp4", b = run.path() + "/b.mp4";
    QVERIFY(makeClip(a));
    QVERIFY(makeClip(b));
    page.list.appendVideos({a, b});
    page.radio(4)->setChecked(true); // MKV
    page.radio(9)->setChecked(true); // 指定位置
    // Two missing levels: the check below shows the whole path is created at start, before the run
    // ends.
    const QString out = run.path() + "/new/out";
    page.folder->setText(out);

    QTest::mouseClick(page.button, Qt::LeftButton);
    QVERIFY(page.shows("停止转换", page.stopIcon, true));
    QVERIFY(QFileInfo(out).isDir());
    const SettingsFile settings = SettingsFile::standard();
    // The save-into-folder choice is stored as "b", together with the folder, as soon as the run
    // starts.
    QCOMPARE(settings.read(section(), "保存方式"), QStringLiteral("b"));
    QCOMPARE(settings.read(section(), "保存位置"), out);

    QVERIFY(page.waitIdle());
    QVERIFY(page.shows("开始转换", page.startIcon, true));
    QCOMPARE(page.status(0), status::Done);
    QCOMPARE(page.status(1), status::Done);
    // Each output keeps its source's base name with the extension of the chosen format, in the
    // chosen folder.
    QVERIFY(mediaDuration(out + "/a.mkv") > 0.9);
    QVERIFY(mediaDuration(out + "/b.mkv") > 0.9);
}

// Stop while the first row converts: the button offers "立即停止"; the row finishes, no other
// starts, and the button is back to "开始转换".
void TestConvertController::stopCaptions() {
    RunDir run;
    // Wraps ffmpeg so each row takes at least a second, leaving time to click stop while the first
    // row is still converting.
    QVERIFY(installScriptTool(QStringLiteral("sleep 1; exec '%1' \"$@\"").arg(ffmpegPath())));
    Page page;
    QStringList clips;
    for (int i = 0; i < 3; ++i) {
        clips << run.path() + QStringLiteral("/c%1.mp4").arg(i);
        QVERIFY(makeClip(clips.last()));
    }
    page.list.appendVideos(clips);
    page.radio(1)->setChecked(true);
    page.radio(9)->setChecked(true);
    page.folder->setText(run.path() + "/out");

    bool firstRowStarted = false;
    QObject::connect(page.job(), &ConvertJob::itemStarted, &page.widget, [&] { firstRowStarted = true; });
    QTest::mouseClick(page.button, Qt::LeftButton);
    // The stop click must land after a row has started; clicking earlier would test a different
    // path.
    QTRY_VERIFY_WITH_TIMEOUT(firstRowStarted, 30000);
    // The first click while running asks for a graceful stop: the state becomes Stopping and the
    // button offers an immediate stop.
    QTest::mouseClick(page.button, Qt::LeftButton);
    QVERIFY(page.shows("立即停止", page.stopIcon, true));
    QCOMPARE(page.job()->state(), ConvertJob::State::Stopping);

    QVERIFY(page.waitIdle());
    QVERIFY(page.shows("开始转换", page.startIcon, true));
    QCOMPARE(page.status(0), status::Done);
    // Rows never reached are marked not started; the retry lets the status text settle after the
    // job is idle.
    QTRY_COMPARE(page.status(1), frameStatus::NotStarted);
    QCOMPARE(page.status(2), frameStatus::NotStarted);
}

// "保存在原视频相同位置" writes "a" and leaves "保存位置" alone; with no format button of the
// first six checked the target is MP3.
void TestConvertController::besideWithNoFormatChecked() {
    RunDir run;
    Page page;
    const QString clip = run.path() + "/clip.mp4";
    QVERIFY(makeClip(clip));
    page.list.appendVideo(clip);
    // Only the beside-the-source location is checked, and no format radio is.
    page.radio(8)->setChecked(true);
    page.folder->setText(run.path() + "/unused");
    QTest::mouseClick(page.button, Qt::LeftButton);
    QVERIFY(page.waitIdle());

    const SettingsFile settings = SettingsFile::standard();
    QCOMPARE(settings.read(section(), "保存方式"), QStringLiteral("a"));
    // Reading with a default shows the folder key was never written, not merely written empty.
    QCOMPARE(settings.read(section(), "保存位置", "absent"), QStringLiteral("absent"));
    QVERIFY(!QFileInfo::exists(run.path() + "/unused"));
    QCOMPARE(page.status(0), status::Done);
    // Beside the source, the output takes the source's name plus "_new", and it holds a single
    // audio stream.
    QCOMPARE(streamKinds(run.path() + "/clip_new.mp3"), QStringList{"Audio"});
}

// Closing the window mid-run: shutDown() returns at once, with no tool left running and no
// unfinished output left behind.
void TestConvertController::shutDownEndsTheRunningTool_data() {
    QTest::addColumn<bool>("paused");
    QTest::newRow("running") << false;
    QTest::newRow("paused") << true;
}

// The window's end stops the job and ends its tool, also a suspended one, and removes the
// unfinished output.
void TestConvertController::shutDownEndsTheRunningTool() {
    QFETCH(bool, paused);
    RunDir run;
    const QString started = run.path() + "/started";
    // The fake tool writes a partial file at the path in $last, records its own pid, then execs
    // sleep, so the recorded pid is the long-sleeping process that must be ended.
    QVERIFY(installScriptTool(
        QStringLiteral("printf partial > \"$last\"; echo $$ > '%1'; exec sleep 600").arg(started)));
    Page page;
    const QString clip = run.path() + "/clip.mp4";
    QVERIFY(makeClip(clip));
    page.list.appendVideo(clip);
    page.radio(1)->setChecked(true);
    page.radio(9)->setChecked(true);
    page.folder->setText(run.path() + "/out");
    QTest::mouseClick(page.button, Qt::LeftButton);
    // Waits until the tool has actually started and written its pid before shutting down.
    QTRY_VERIFY_WITH_TIMEOUT(readPidFile(started) > 0, 30000);
    if (paused) {
        page.job()->pause();
        // 'T' in the process state means the tool is suspended; the paused case checks that
        // shut-down also ends a suspended tool.
        QTRY_COMPARE(processState(readPidFile(started)), 'T');
    }

    QElapsedTimer timer;
    timer.start();
    page.controller->shutDown();
    // The tool would sleep 600 seconds, so returning within five shows shutDown() ends it rather
    // than waiting for it.
    QVERIFY(timer.elapsed() < 5000);
    QCOMPARE(toolProcesses::runningCount(), 0);
    // Hidden files count too, so neither the partial output nor any temporary file may remain in
    // the folder.
    QCOMPARE(QDir(run.path() + "/out").entryList(QDir::Files | QDir::Hidden), QStringList());
    // The source is kept: an ended run deletes only its own output.
    QVERIFY(QFile::exists(clip));
}

// The second click ends the running tool within a second: its unfinished output goes, the row
// reads "已停止", the rows after it "未开始".
void TestConvertController::stopNowEndsTheToolAtOnce() {
    RunDir run;
    const QString pidFile = run.path() + "/tool.pid";
    QVERIFY(installScriptTool(
        QStringLiteral("printf partial > \"$last\"; echo $$ > '%1'; exec sleep 600").arg(pidFile)));
    Page page;
    const QString a = run.path() + "/a.mp4", b = run.path() + "/b.mp4";
    QVERIFY(makeClip(a));
    QVERIFY(makeClip(b));
    page.list.appendVideos({a, b});
    page.radio(4)->setChecked(true);
    page.radio(9)->setChecked(true);
    const QString out = run.path() + "/out";
    page.folder->setText(out);

    QTest::mouseClick(page.button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(readPidFile(pidFile) > 0, 30000);
    const qint64 tool = readPidFile(pidFile);
    // First click: a graceful stop, which lets the current tool go on.
    QTest::mouseClick(page.button, Qt::LeftButton);
    QVERIFY(page.shows("立即停止", page.stopIcon, true));
    QVERIFY(!processGone(tool)); // the first click lets it run
    QElapsedTimer clock;
    clock.start();
    // Second click: the immediate stop, which disables the button while the tool is being ended.
    QTest::mouseClick(page.button, Qt::LeftButton);
    QVERIFY(page.shows("正在停止", page.stopIcon, false));
    QTRY_VERIFY_WITH_TIMEOUT(processGone(tool), 1000);
    // The elapsed time is printed on failure to show how far past one second the stop took.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(page.waitIdle());
    QCOMPARE(page.status(0), frameStatus::Stopped);
    QCOMPARE(page.status(1), frameStatus::NotStarted);
    // The partial output the fake tool wrote is removed, leaving the folder empty.
    QCOMPARE(filesIn(out), QStringList());
    QVERIFY(QFile::exists(a));
}

// "暂停" suspends the running ffmpeg ("T" in the process table) and starts nothing; "继续" lets
// it go on, and the output comes out whole.
void TestConvertController::pauseSuspendsTheToolUntilResumed() {
    RunDir run;
    const QString pidFile = run.path() + "/tool.pid";
    // -re makes ffmpeg read its input at its own speed, so a two-second clip takes about two
    // seconds, long enough to pause it; exec keeps the recorded pid the ffmpeg process.
    QVERIFY(
        installScriptTool(QStringLiteral("echo $$ > '%1'; exec '%2' -re \"$@\"").arg(pidFile, ffmpegPath())));
    Page page;
    const QString clip = run.path() + "/clip.mp4";
    QVERIFY(makeClip(clip, 2.0));
    page.list.appendVideo(clip);
    page.radio(4)->setChecked(true);
    page.radio(9)->setChecked(true);
    const QString out = run.path() + "/out";
    page.folder->setText(out);
    QPushButton *pause = page.controller->button()->pauseButton();
    // The pause button is hidden while no run is going.
    QVERIFY(pause->isHidden());

    QTest::mouseClick(page.button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(readPidFile(pidFile) > 0, 30000);
    const qint64 tool = readPidFile(pidFile);
    QTRY_VERIFY(!pause->isHidden());
    QCOMPARE(pause->text(), QStringLiteral("暂停"));
    QTest::mouseClick(pause, Qt::LeftButton);
    QTRY_COMPARE(pause->text(), QStringLiteral("继续"));
    QTRY_COMPARE(processState(tool), 'T');
    // Had the tool kept going, the two-second clip would have finished by now; it is still
    // suspended and the job still counts as running.
    QTest::qWait(2500); // longer than the clip
    QCOMPARE(processState(tool), 'T');
    QCOMPARE(page.job()->state(), ConvertJob::State::Running);
    QTest::mouseClick(pause, Qt::LeftButton);
    QTRY_COMPARE(pause->text(), QStringLiteral("暂停"));
    QVERIFY(page.waitIdle());
    QCOMPARE(page.status(0), status::Done);
    // Within 0.2 s of the two-second source, so the pause neither cut nor doubled the output.
    QVERIFY(std::abs(mediaDuration(out + "/clip.mkv") - 2.0) < 0.2);
    // Hidden again once the run is over.
    QVERIFY(pause->isHidden());
}

// Rows added while the run goes on join it; a row removed before it is reached is not made; the
// summary counts what was made.
void TestConvertController::rowsAddedDuringTheRunAreMade() {
    RunDir run;
    // Each row takes at least half a second, so rows can be added and removed before the run
    // reaches them.
    QVERIFY(installScriptTool(QStringLiteral("sleep 0.5; exec '%1' \"$@\"").arg(ffmpegPath())));
    Page page;
    QStringList clips;
    for (const char *name : {"a", "b", "c", "d"}) {
        clips << run.path() + "/" + name + ".mp4";
        QVERIFY(makeClip(clips.last(), 0.5));
    }
    page.list.appendVideos({clips[0], clips[1]});
    page.radio(4)->setChecked(true);
    page.radio(9)->setChecked(true);
    const QString out = run.path() + "/out";
    page.folder->setText(out);

    QStringList started;
    QObject::connect(page.job(), &ConvertJob::itemStarted, &page.widget,
                     [&](int, const QString &source) { started << QFileInfo(source).baseName(); });
    QTest::mouseClick(page.button, Qt::LeftButton);
    // Only "a" has started when the list is changed, so b is still unreached when it is removed.
    QTRY_COMPARE_WITH_TIMEOUT(started, QStringList{"a"}, 30000);
    page.list.removeItem(1); // b: not reached yet
    page.list.appendVideos({clips[2], clips[3]});
    QVERIFY(page.waitIdle());
    // Rows are made in list order, new rows included, and the removed b never starts.
    QCOMPARE(started, (QStringList{"a", "c", "d"}));
    QCOMPARE(filesIn(out), (QStringList{"a.mkv", "c.mkv", "d.mkv"}));
    for (int row = 0; row < 3; ++row)
        QCOMPARE(page.status(row), status::Done);
    // Three made and zero in each of the summary's other counts; the removed row is counted
    // nowhere.
    QCOMPARE(page.controller->summary()->counts(), (RunCounts{3, 0, 0, 0}));
    // The job's monitor counts only the three rows it reached.
    QCOMPARE(page.job()->monitor()->itemCount(), 3);
}

// "重试失败项" makes again only the rows that were not made; the outputs made stay as they are.
void TestConvertController::retryMakesOnlyTheRowsNotMade() {
    RunDir run;
    Page page;
    const QString a = run.path() + "/a.mp4", bad = run.path() + "/bad.mp4", c = run.path() + "/c.mp4";
    QVERIFY(makeClip(a));
    // A text file under a video's name ends as not-a-video, giving the one failed row.
    QVERIFY(writeFile(bad, "no video"));
    QVERIFY(makeClip(c));
    page.list.appendVideos({a, bad, c});
    page.radio(4)->setChecked(true);
    page.radio(9)->setChecked(true);
    const QString out = run.path() + "/out";
    page.folder->setText(out);
    RunLine *line = page.controller->runLine();

    QTest::mouseClick(page.button, Qt::LeftButton);
    QVERIFY(page.waitIdle());
    QCOMPARE(page.status(1), mediaStatus::NotVideo);
    QVERIFY(!line->retryButton->isHidden());
    QCOMPARE(line->retryButton->text(), QStringLiteral("重试失败项（1 个）"));
    // The summary line counts two made, one failed and none stopped.
    QCOMPARE(line->label->text(), QStringLiteral("完成 2 个，失败 1 个，已停止 0 个"));
    // The button follows the rows' statuses.
    page.list.setItemText(1, page.list.statusColumn(), status::Done);
    QVERIFY(line->retryButton->isHidden());
    page.list.setItemText(1, page.list.statusColumn(), mediaStatus::NotVideo);
    QCOMPARE(line->retryButton->text(), QStringLiteral("重试失败项（1 个）"));
    QVERIFY(!line->retryButton->isHidden());
    // The first output's modification time, to show below that the retry does not make it again.
    const QDateTime aMade = QFileInfo(out + "/a.mkv").lastModified();

    QVERIFY(QFile::remove(bad));
    // Replaces the bad file with a real clip so the retried row can succeed.
    QVERIFY(makeClip(bad));
    QStringList started;
    QObject::connect(page.job(), &ConvertJob::itemStarted, &page.widget,
                     [&](int, const QString &source) { started << QFileInfo(source).fileName(); });
    QTest::mouseClick(line->retryButton, Qt::LeftButton);
    QVERIFY(page.waitIdle());
    // Only the failed row starts; rows already done are skipped.
    QCOMPARE(started, QStringList{"bad.mp4"});
    QCOMPARE(page.status(0), status::Done); // kept from the first run
    QCOMPARE(page.status(1), status::Done);
    QCOMPARE(QFileInfo(out + "/a.mkv").lastModified(), aMade);
    QVERIFY(line->retryButton->isHidden());
    // Emptying the list takes the page's summary away.
    page.list.clearAll();
    QVERIFY(!line->isSummaryShown());
    QVERIFY(line->isHidden());
}

// A run that deletes its sources asks first; "不再提示" is kept, and the next run asks no more.
void TestConvertController::deletingSourcesAsksOnce() {
    RunDir run;
    Page page;
    const QString clip = run.path() + "/clip.mp4";
    QVERIFY(makeClip(clip));
    page.list.appendVideo(clip);
    page.radio(4)->setChecked(true);
    page.radio(9)->setChecked(true);
    page.folder->setText(run.path() + "/out");
    page.deleteSources->setChecked(true);
    // First answer no, then yes; the callback ticks "don't ask again" both times, but that choice
    // is kept only with a yes.
    QList<bool> answers{false, true};
    int asked = 0;
    page.controller->setDeleteQuestion([&](bool *dontAskAgain) {
        ++asked;
        *dontAskAgain = true;
        return answers.takeFirst();
    });

    QTest::mouseClick(page.button, Qt::LeftButton); // "No": nothing starts, nothing is kept
    QCOMPARE(asked, 1);
    QCOMPARE(page.job()->state(), ConvertJob::State::Idle);
    QVERIFY(QFile::exists(clip));
    QCOMPARE(SettingsFile::standard().read(section(), "删除原视频不再提示"), QString());
    // A no leaves no trace: no folder, no location settings, no don't-ask flag, so the question is
    // asked before anything is written.
    QVERIFY(!QFileInfo::exists(run.path() + "/out"));
    QCOMPARE(SettingsFile::standard().read(section(), "保存方式"), QString());
    QCOMPARE(SettingsFile::standard().read(section(), "保存位置"), QString());

    QTest::mouseClick(page.button, Qt::LeftButton); // "Yes" and "不再提示"
    QCOMPARE(asked, 2);
    QVERIFY(page.waitIdle());
    // With a yes, the source is deleted after it is converted.
    QVERIFY(!QFile::exists(clip));
    QCOMPARE(SettingsFile::standard().read(section(), "删除原视频不再提示"), QStringLiteral("1"));

    // The clip is made again so a third run has a source; asked stays at 2 because the stored flag
    // skips the question.
    QVERIFY(makeClip(clip));
    QTest::mouseClick(page.button, Qt::LeftButton);
    QCOMPARE(asked, 2);
    QVERIFY(page.waitIdle());
}

QTEST_MAIN(TestConvertController)
#include "test_convert_controller.moc"
