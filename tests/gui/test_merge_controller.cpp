// The merge page's start button driving the job: captions and pictures through a run and a
// stop, the page's options taken at the start, the progress area, the counters leaving a
// running job's button alone, and the list of pairs that could not be made.

#include "app/merge_controller.h"
#include "app/merge_counts.h"
#include "app/merge_page.h"
#include "app/output_row.h"
#include "app/progress_area.h"
#include "app/run_summary.h"
#include "jobs/merge/merge_job.h"
#include "lists/video_list.h"
#include "support/test_support.h"
#include "tool/work_folder.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace yz;
using namespace yz::test;

namespace {

// The merge page with its lists, the progress area and the controller.
struct Page {
    mutable VideoList first{ListKind::Merge1};
    mutable VideoList second{ListKind::Merge2};
    MergePage page{&first, &second};
    ProgressArea progress;
    std::unique_ptr<MergeController> controller;
    QStringList reports;

    Page() {
        controller = std::make_unique<MergeController>(&page, &progress);
        controller->setFailureReport([this](const QString &text) { reports.append(text); });
    }
    ~Page() { controller.reset(); }

    QPushButton *button() const { return page.startButton; }
    MergeCountWidgets counts() const {
        return {&first,
                &second,
                page.first.count,
                page.second.count,
                page.newVideosLabel,
                page.mergeAllFirstBox,
                page.mergeAllSecondBox,
                page.startButton,
                controller->job()};
    }
    bool shows(const QString &caption, bool enabled) const {
        return button()->text() == caption && button()->isEnabled() == enabled;
    }
};

} // namespace

class TestMergeController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pageOptions();
    void runShowsItsStates();
    void stopFinishesThePair();
    void failedPairsAreListed();
    void rowsAddedDuringTheRunAreMade();
    void additionsToAJoinedListAreLeftForTheRetry();
};

void TestMergeController::pageOptions() {
    RunDir run;
    Page p;
    p.first.appendVideos({"/v/a.mp4", "/v/b.mp4"});
    p.second.appendVideos({"/v/c.mp4"});
    p.page.formatRadios.at(3)->setChecked(true);
    p.page.mergeAllFirstBox->setChecked(true);
    p.page.folderEdit->setText("  /tmp/merged  ");
    const MergeOptions o = p.controller->pageOptions();
    QCOMPARE(o.format, QStringLiteral("mkv"));
    QCOMPARE(o.folder, QStringLiteral("/tmp/merged"));
    QVERIFY(o.joinFirst);
    QVERIFY(!o.joinSecond);
    QCOMPARE(o.firstSources, (QStringList{"/v/a.mp4", "/v/b.mp4"}));
    QCOMPARE(o.secondSources, QStringList{"/v/c.mp4"});
    QCOMPARE(mergePairCount(o), 1);
}

// Idle, running, idle again: the captions and pictures follow the job; the output folder is
// made at the start and stored; the progress area shows the pairs; a refresh of the counters
// during the run leaves the stop button alone, even with the lists emptied.
void TestMergeController::runShowsItsStates() {
    RunDir run;
    QVERIFY(installScriptTool(QStringLiteral("sleep 0.3; exec '%1' \"$@\"").arg(ffmpegPath())));
    Page p;
    const MergeCountWidgets counts = p.counts();
    const QString a = run.path() + "/a.mp4";
    const QString b = run.path() + "/b.mp4";
    QVERIFY(makeClip(a, 0.5));
    QVERIFY(makeClip(b, 0.5));
    p.first.appendVideo(a);
    p.second.appendVideo(b);
    connectMergeCounts(counts);
    QVERIFY(p.shows("开始合并", true));
    const QString out = run.path() + "/new folder";
    p.page.folderEdit->setText(out);

    QSignalSpy started(p.controller->job(), &MergeJob::itemStarted);
    p.button()->click();
    QTRY_VERIFY(p.shows("停止合并", true));
    QVERIFY(QFileInfo(out).isDir());
    QVERIFY(p.progress.isShown());
    QTRY_COMPARE(p.progress.itemLabel->text(), QStringLiteral("1 / 1"));
    // Emptied once the pair is under way: that pair is still made.
    QTRY_COMPARE(started.count(), 1);
    p.first.clearAll();
    refreshMergeCounts(counts);
    QVERIFY(p.shows("停止合并", true));

    QTRY_VERIFY_WITH_TIMEOUT(p.shows("开始合并", true), 60000);
    QVERIFY(!p.progress.isShown());
    QCOMPARE(filesIn(out), QStringList{"1_1_b.mp4"});
    QVERIFY(p.reports.isEmpty());
    QVERIFY(!QFileInfo::exists(workFolder("v_temp1")));
    // With the job idle again, the counters decide: no rows, no start.
    refreshMergeCounts(counts);
    QVERIFY(p.shows("开始合并", false));
}

// A click while running asks for a stop: the button offers "立即停止"; the pair under way is
// finished and no further one is made.
void TestMergeController::stopFinishesThePair() {
    RunDir run;
    QVERIFY(installScriptTool(QStringLiteral("sleep 0.3; exec '%1' \"$@\"").arg(ffmpegPath())));
    Page p;
    for (const QString name : {"a1", "a2"}) {
        QVERIFY(makeClip(run.path() + "/" + name + ".mp4", 0.5));
        p.first.appendVideo(run.path() + "/" + name + ".mp4");
    }
    QVERIFY(makeClip(run.path() + "/b.mp4", 0.5));
    p.second.appendVideo(run.path() + "/b.mp4");
    p.page.folderEdit->setText(run.path() + "/out");
    refreshMergeCounts(p.counts());

    QSignalSpy started(p.controller->job(), &MergeJob::itemStarted);
    p.button()->click();
    QTRY_VERIFY(p.shows("停止合并", true));
    QTRY_COMPARE(started.count(), 1);
    p.button()->click();
    QVERIFY(p.shows("立即停止", true));
    QTRY_VERIFY_WITH_TIMEOUT(p.shows("开始合并", true), 60000);
    QCOMPARE(filesIn(run.path() + "/out"), QStringList{"1_1_b.mp4"});
    QVERIFY(p.reports.isEmpty());
}

// Pairs that could not be made are listed with the failed step (and the reason, when the job
// gives one) once the run is over; the progress area says how the run went until the next start.
void TestMergeController::failedPairsAreListed() {
    RunDir run;
    Page p;
    QVERIFY(makeClip(run.path() + "/a.mp4", 0.5));
    QVERIFY(makeClip(run.path() + "/good.mp4", 0.5));
    QVERIFY(writeFile(run.path() + "/bad.mp4", "no video"));
    p.first.appendVideo(run.path() + "/a.mp4");
    p.second.appendVideos({run.path() + "/good.mp4", run.path() + "/bad.mp4"});
    p.page.folderEdit->setText(run.path() + "/out");
    refreshMergeCounts(p.counts());
    p.button()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!p.reports.isEmpty(), 60000);
    QCOMPARE(p.reports.size(), 1);
    QVERIFY2(p.reports.first().startsWith(
                 "完成 1 个，失败 1 个，已停止 0 个\n以下新视频未能生成：\n1_2_bad.mp4："),
             qPrintable(p.reports.first()));
    // The status once, then what was found; the interface's colon and brackets.
    QCOMPARE(p.controller->lastFailures(),
             QStringList{"1_2_bad.mp4：不是视频文件（无法读取：文件为空、不完整或不是媒体文件）"});
    QCOMPARE(filesIn(run.path() + "/out"), QStringList{"1_1_good.mp4"});

    // The page's own line says how the run went.
    RunLine *line = p.controller->runLine();
    QTRY_VERIFY(line->isSummaryShown());
    QVERIFY(!p.progress.isShown());
    QCOMPARE(p.page.findChild<QLabel *>("runSummary")->text(), "完成 1 个，失败 1 个，已停止 0 个");
    QString opened;
    line->setFolderOpener([&opened](const QString &folder) { opened = folder; });
    p.page.findChild<QPushButton *>("openOutputFolder")->click();
    QCOMPARE(QDir(opened), QDir(run.path() + "/out"));
    // The next start takes the summary away.
    p.second.removeItem(1);
    refreshMergeCounts(p.counts());
    p.button()->click();
    QVERIFY(!line->isSummaryShown());
    QTRY_VERIFY_WITH_TIMEOUT(p.shows("开始合并", true), 60000);
    QTRY_COMPARE(p.page.findChild<QLabel *>("runSummary")->text(), "完成 1 个，失败 0 个，已停止 0 个");
}

// Rows added to a list while the run goes on make their pairs in that run; a row removed before
// its pairs are reached makes none; the summary counts what was made and leaves nothing to retry.
void TestMergeController::rowsAddedDuringTheRunAreMade() {
    RunDir run;
    QVERIFY(installScriptTool(QStringLiteral("sleep 0.3; exec '%1' \"$@\"").arg(ffmpegPath())));
    Page p;
    for (const QString name : {"a1", "a2", "b1", "b2"})
        QVERIFY(makeClip(run.path() + "/" + name + ".mp4", 0.5));
    p.first.appendVideos({run.path() + "/a1.mp4", run.path() + "/a2.mp4"});
    p.second.appendVideo(run.path() + "/b1.mp4");
    const QString out = run.path() + "/out";
    p.page.folderEdit->setText(out);
    refreshMergeCounts(p.counts());

    QStringList started;
    connect(p.controller->job(), &MergeJob::itemStarted, &p.page,
            [&](int, const QString &, const QString &target) { started << QFileInfo(target).fileName(); });
    p.button()->click();
    QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 30000);
    p.first.removeItem(1); // a2: its pair not reached yet
    p.second.appendVideo(run.path() + "/b2.mp4");
    QTRY_VERIFY_WITH_TIMEOUT(p.shows("开始合并", true), 60000);
    QCOMPARE(started, (QStringList{"1_1_b1.mp4", "1_2_b2.mp4"}));
    QCOMPARE(filesIn(out), (QStringList{"1_1_b1.mp4", "1_2_b2.mp4"}));
    QVERIFY(qAbs(mediaDuration(out + "/1_2_b2.mp4") - 1.0) < 0.2);
    QCOMPARE(p.controller->summary()->counts(), (RunCounts{2, 0, 0, 0}));
    QVERIFY(p.reports.isEmpty());
    RunLine *line = p.controller->runLine();
    QTRY_VERIFY(line->isSummaryShown());
    QVERIFY(line->retryButton->isHidden());
    QVERIFY(p.controller->pairsNotMade().isEmpty());
}

// With the second list joined into one part, a video added to it during the run leaves the run's
// joined part as it was; the retry makes the pair with the new whole.
void TestMergeController::additionsToAJoinedListAreLeftForTheRetry() {
    RunDir run;
    QVERIFY(installScriptTool(QStringLiteral("sleep 0.3; exec '%1' \"$@\"").arg(ffmpegPath())));
    Page p;
    for (const QString name : {"a", "b1", "b2", "b3"})
        QVERIFY(makeClip(run.path() + "/" + name + ".mp4", 0.5));
    p.first.appendVideo(run.path() + "/a.mp4");
    p.second.appendVideos({run.path() + "/b1.mp4", run.path() + "/b2.mp4"});
    const QString out = run.path() + "/out";
    p.page.folderEdit->setText(out);
    refreshMergeCounts(p.counts());
    p.page.mergeAllSecondBox->setChecked(true);

    QSignalSpy started(p.controller->job(), &MergeJob::itemStarted);
    p.button()->click();
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 30000);
    p.second.appendVideo(run.path() + "/b3.mp4");
    QTRY_VERIFY_WITH_TIMEOUT(p.shows("开始合并", true), 60000);
    QCOMPARE(started.count(), 1);
    QCOMPARE(filesIn(out), QStringList{"1_1_b2.mp4"});
    QVERIFY(qAbs(mediaDuration(out + "/1_1_b2.mp4") - 1.5) < 0.2);
    QCOMPARE(p.controller->summary()->counts(), (RunCounts{1, 0, 0, 0}));

    RunLine *line = p.controller->runLine();
    QTRY_VERIFY(!line->retryButton->isHidden());
    QCOMPARE(line->retryButton->text(), QStringLiteral("重试失败项（1 个）"));
    line->retryButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(p.shows("开始合并", true), 60000);
    QCOMPARE(filesIn(out), (QStringList{"1_1_b2.mp4", "1_1_b3.mp4"}));
    QVERIFY(qAbs(mediaDuration(out + "/1_1_b3.mp4") - 2.0) < 0.2);
    QTRY_VERIFY(line->retryButton->isHidden());
}

QTEST_MAIN(TestMergeController)
#include "test_merge_controller.moc"
