// "开始剪辑" driving the clip job: the start checks and their messages, a run through the page
// with its captions, and a stop asked while a row is being made.

#include "app/clip_controller.h"
#include "app/clip_options_panel.h"
#include "app/clip_page.h"
#include "app/job_button.h"
#include "app/run_summary.h"
#include "jobs/clip/clip_job.h"
#include "lists/video_list.h"
#include "support/test_support.h"
#include "tool/run_directory.h"
#include "tool/tool_runner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace yz;
using namespace yz::test;

namespace {

// The clip page with its options panel and the controller, in a run directory of its own.
struct Page {
    RunDir run;
    VideoList list{ListKind::Clip};
    ClipPage page{&list};
    ClipOptionsPanel *panel = ClipOptionsPanel::placeInto(page.optionsArea, &list, page.startButton);
    std::unique_ptr<ClipController> controller;
    QStringList messages; // "title|text"

    explicit Page(bool withFont = true) {
        controller = std::make_unique<ClipController>(&page, panel, &list);
        controller->setMessageShower(
            [this](const QString &title, const QString &text) { messages.append(title + u'|' + text); });
        page.folderEdit->setText(run.path() + QStringLiteral("/out"));
        const QString font = testFont();
        if (withFont && !font.isEmpty())
            panel->setFontList(
                {FontEntry{QStringLiteral("测试字体(%1)").arg(QFileInfo(font).baseName()), font}});
    }
    ~Page() { controller->shutDown(); }

    QCheckBox *box(int number) const {
        return panel->findChild<QCheckBox *>(QStringLiteral("选择框%1").arg(number));
    }
    QLineEdit *edit(int number) const {
        return panel->findChild<QLineEdit *>(QStringLiteral("编辑框%1").arg(number));
    }
    QPushButton *button() const { return page.startButton; }
    QString status(int row) const { return list.itemText(row, list.statusColumn()); }
};

} // namespace

class TestClipController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { toolProcesses::reset(); }
    void startChecks_data();
    void startChecks();
    void noFontYetOrNone();
    void missingWatermarkIsSaidAtTheStart();
    void runThroughThePage();
    void subtitleCharacterNoFontHasIsWarned();
    void stopWhileRunning();
    void rerunClearsItsRowsAndShowsTheWholeChain();

private:
    QTemporaryDir m_media;
};

void TestClipController::startChecks_data() {
    QTest::addColumn<QList<int>>("checks"); // the check boxes to tick
    QTest::addColumn<QString>("text");      // 编辑框6
    QTest::addColumn<QString>("size");      // 组合框2
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("sizeAfter");
    // 选择框16 subtitle, 18 watermark (its path empty), 24 top and bottom images.
    // Every problem of the start at once; the size is put right meanwhile.
    QTest::newRow("subtitle without text")
        << QList<int>{16, 18} << ""
        << "0"
        << "请先输入字幕文字！\n请先选择一张水印图片！可以选择gif动图或png透明图的。"
        << "35";
    QTest::newRow("size 0 becomes 35, then the watermark")
        << QList<int>{16, 18} << "你好"
        << "0"
        << "请先选择一张水印图片！可以选择gif动图或png透明图的。"
        << "35";
    QTest::newRow("top and bottom image")
        << QList<int>{24} << ""
        << "0"
        << "请先选择一张放置于视频顶端的图片！\n请先选择一张放置于视频底端的图片！"
        << "0";
}

void TestClipController::startChecks() {
    QFETCH(QList<int>, checks);
    QFETCH(QString, text);
    QFETCH(QString, size);
    QFETCH(QString, message);
    QFETCH(QString, sizeAfter);
    if (testFont().isEmpty())
        QSKIP("no font installed");
    Page p;
    p.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.page));
    p.list.appendVideo(m_media.filePath(QStringLiteral("any.mp4")));
    for (int number : checks)
        p.box(number)->setChecked(true);
    p.edit(6)->setText(text);
    p.panel->fontSizeCombo()->setCurrentText(size);
    p.panel->refreshClipOptions();
    QVERIFY(p.button()->isEnabled());

    QTest::mouseClick(p.button(), Qt::LeftButton);
    QCOMPARE(p.messages, QStringList{QStringLiteral("友情提示：|") + message});
    QCOMPARE(p.controller->job()->state(), BatchJob::State::Idle);
    QCOMPARE(p.button()->text(), QStringLiteral("开始剪辑"));
    QCOMPARE(p.panel->fontSizeCombo()->currentText(), sizeAfter);
    if (text.isEmpty() && checks.contains(16))
        QTRY_VERIFY(p.edit(6)->hasFocus());
    QVERIFY(!QFileInfo::exists(p.run.path() + QStringLiteral("/out/any.mp4")));
}

// A watermark file that is not there is named at the click, with every other problem of the
// start in the same message (a value of the page, an output folder that is a file); no run
// starts and no folder is made.
void TestClipController::missingWatermarkIsSaidAtTheStart() {
    Page p;
    p.list.appendVideo(m_media.filePath(QStringLiteral("any.mp4")));
    const QString missing = m_media.filePath(QStringLiteral("gone.png"));
    p.box(18)->setChecked(true);
    p.edit(8)->setText(missing);
    p.panel->refreshClipOptions();
    QTest::mouseClick(p.button(), Qt::LeftButton);
    QCOMPARE(p.messages, QStringList{QStringLiteral("友情提示：|水印图片“%1”不存在。").arg(missing)});

    p.messages.clear();
    p.box(4)->setChecked(true);
    p.edit(4)->setText(QStringLiteral("3s"));
    const QString file = m_media.filePath(QStringLiteral("notes.txt"));
    QVERIFY(writeFile(file, "a file, not a folder"));
    p.page.folderEdit->setText(file + QStringLiteral("/out"));
    QTest::mouseClick(p.button(), Qt::LeftButton);
    QCOMPARE(p.messages, QStringList{QStringLiteral("友情提示：|片头减时必须是不小于0的秒数，现在是“3s”。\n"
                                                    "无法创建保存位置“%1/out”：“%1”不是文件夹。\n"
                                                    "水印图片“%2”不存在。")
                                         .arg(file, missing)});
    QCOMPARE(p.controller->job()->state(), BatchJob::State::Idle);
    QCOMPARE(p.button()->text(), QStringLiteral("开始剪辑"));
}

// While the font list is being read the start waits for it; an empty list says so plainly.
void TestClipController::noFontYetOrNone() {
    Page p(false);
    p.list.appendVideo(m_media.filePath(QStringLiteral("any.mp4")));
    p.box(16)->setChecked(true);
    p.edit(6)->setText(QStringLiteral("你好"));
    p.panel->refreshClipOptions();
    QTest::mouseClick(p.button(), Qt::LeftButton);
    p.panel->setFontList({});
    QTest::mouseClick(p.button(), Qt::LeftButton);
    QCOMPARE(p.messages,
             (QStringList{
                 QStringLiteral("友情提示：|字体列表还在读取中，请稍候再开始剪辑！"),
                 QStringLiteral("友情提示：|没有找到可用的字体，无法添加滚动字幕！请先在系统中安装字体。")}));
    QCOMPARE(p.controller->job()->state(), BatchJob::State::Idle);
}

void TestClipController::runThroughThePage() {
    Page p;
    const QString clip = m_media.filePath(QStringLiteral("page.mp4"));
    QVERIFY(makeClip(clip, 1.0));
    p.list.appendVideo(clip, QStringLiteral("00:00:01"));
    p.page.show();
    p.box(6)->setChecked(true);                  // horizontal flip
    p.page.formatRadios.at(3)->setChecked(true); // MKV
    p.panel->refreshClipOptions();

    QSignalSpy finished(p.controller->job(), &BatchJob::finished);
    QTest::mouseClick(p.button(), Qt::LeftButton);
    QTRY_COMPARE(p.button()->text(), QStringLiteral("停止剪辑"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QTRY_COMPARE(p.button()->text(), QStringLiteral("开始剪辑"));
    QTRY_COMPARE(p.status(0), QStringLiteral(">任务完成<"));
    QVERIFY(p.messages.isEmpty());
    const QString output = p.run.path() + QStringLiteral("/out/page.mkv");
    QVERIFY(mediaDuration(output) > 0.5);
}

// A subtitle with an emoji and a character no font has: the start names that character, and the
// run goes on and makes the video with the rest of the text drawn.
void TestClipController::subtitleCharacterNoFontHasIsWarned() {
    if (testFont().isEmpty())
        QSKIP("no font installed");
    Page p;
    const QString clip = m_media.filePath(QStringLiteral("warned.mp4"));
    QVERIFY(makeClip(clip, 1.0));
    p.list.appendVideo(clip, QStringLiteral("00:00:01"));
    p.page.show();
    p.box(16)->setChecked(true);
    p.edit(6)->setText(QStringLiteral("新品🔥 \u0378"));
    p.panel->refreshClipOptions();

    QSignalSpy finished(p.controller->job(), &BatchJob::finished);
    QTest::mouseClick(p.button(), Qt::LeftButton);
    QCOMPARE(p.messages.size(), 1);
    // The emoji is named too where no colour emoji font is installed.
    const QString message = p.messages.first();
    QVERIFY2(message.startsWith(QStringLiteral("友情提示：|系统中没有能显示这些字符的字体：")) &&
                 message.contains(QStringLiteral("\u0378。")),
             qPrintable(message));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QTRY_COMPARE(p.status(0), QStringLiteral(">任务完成<"));
    QVERIFY(mediaDuration(p.run.path() + QStringLiteral("/out/warned.mp4")) > 0.5);
}

// A stop while row 1 of 2 is made: the button offers "立即停止"; row 1 finishes, row 2 does not
// start.
void TestClipController::stopWhileRunning() {
    Page p;
    QVERIFY(installScriptTool(QStringLiteral("sleep 0.3; exec '%1' \"$@\"").arg(ffmpegPath())));
    const QString clip = m_media.filePath(QStringLiteral("stop.mp4"));
    QVERIFY(makeClip(clip, 1.0));
    p.list.appendVideos({clip, clip});
    p.page.show();
    p.box(11)->setChecked(true); // flickering halo
    p.panel->refreshClipOptions();

    QSignalSpy finished(p.controller->job(), &BatchJob::finished);
    QTest::mouseClick(p.button(), Qt::LeftButton);
    QTRY_COMPARE(p.button()->text(), QStringLiteral("停止剪辑"));
    QTRY_VERIFY(!p.status(0).isEmpty()); // row 1 is under way
    QTest::mouseClick(p.button(), Qt::LeftButton);
    QTRY_COMPARE(p.button()->text(), JobButton::stopNowCaption());
    QVERIFY(p.button()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QTRY_COMPARE(p.button()->text(), QStringLiteral("开始剪辑"));
    QTRY_COMPARE(p.status(0), QStringLiteral(">任务完成<"));
    QTRY_COMPARE(p.status(1), frameStatus::NotStarted);
    QVERIFY(p.button()->isEnabled());
    QVERIFY(!QFileInfo::exists(ClipJob::workFolderPath()));
}

// A second run clears the statuses of its rows before it makes them; a row's percentage moves
// through every step of the chain, not only the final save; the page's line shows the time
// left, which falls, and reads the summary at the end.
void TestClipController::rerunClearsItsRowsAndShowsTheWholeChain() {
    Page p;
    const QString a = m_media.filePath(QStringLiteral("chain-a.mp4"));
    const QString b = m_media.filePath(QStringLiteral("chain-b.mp4"));
    QVERIFY(makeClip(a, 2.0));
    QVERIFY(makeClip(b, 2.0));
    p.list.appendVideos({a, b}, {QStringLiteral("00:00:02"), QStringLiteral("00:00:02")});
    p.box(11)->setChecked(true); // flickering halo
    p.panel->refreshClipOptions();
    QSignalSpy finished(p.controller->job(), &BatchJob::finished);
    QTest::mouseClick(p.button(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QTRY_COMPARE(p.status(1), ClipJob::doneStatus());
    // The page has taken the end of the first run (the spy hears of it first, from the worker).
    QTRY_COMPARE(p.controller->runLine()->label->text(), QStringLiteral("完成 2 个，失败 0 个，已停止 0 个"));

    // Every step reads its source at its own pace, so the run takes a few seconds.
    QVERIFY(installScriptTool(QStringLiteral("exec '%1' -re \"$@\"").arg(ffmpegPath())));
    QList<int> percents;
    QList<int> left;
    QObject::connect(p.controller->monitor(), &ProgressMonitor::percentChanged, &p.page,
                     [&](int percent) { percents << percent; });
    // The page's line is read at each change of the time left: on a busy machine a poll could
    // miss a line that reads it for a moment only.
    QStringList lines;
    QObject::connect(p.controller->monitor(), &ProgressMonitor::timeLeftChanged, &p.page, [&](int seconds) {
        left << seconds;
        lines << p.controller->runLine()->label->text();
    });
    QTest::mouseClick(p.button(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!p.status(0).isEmpty() && p.status(0) != ClipJob::doneStatus(), 30000);
    QCOMPARE(p.status(1), QString()); // not yet made, no longer "done"
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 120000);
    QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                         [](const QString &line) { return line.startsWith(QStringLiteral("剩余约")); }),
             qPrintable(lines.join(u'|')));
    QTRY_COMPARE(p.status(1), ClipJob::doneStatus());

    // Remux, edit and save weigh 1, 4 and 1: halfway through the edit the row is near 50 %.
    QVERIFY2(std::any_of(percents.cbegin(), percents.cend(), [](int v) { return v > 25 && v < 75; }),
             qPrintable(QDebug::toString(percents)));
    QList<int> known;
    for (const int seconds : std::as_const(left)) {
        if (seconds > 0)
            known << seconds;
    }
    // The first estimate comes before ffmpeg has said its speed and may be low; from its
    // highest, the time left falls.
    QVERIFY2(known.size() >= 2 && known.last() < *std::max_element(known.cbegin(), known.cend()),
             qPrintable(QDebug::toString(left)));
    QTRY_COMPARE(left.last(), 0);
    QTRY_COMPARE(p.controller->runLine()->label->text(), QStringLiteral("完成 2 个，失败 0 个，已停止 0 个"));
}

QTEST_MAIN(TestClipController)
#include "test_clip_controller.moc"
