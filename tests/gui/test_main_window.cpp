// The main window: its pages and their controls found by form name, page choice, the output
// rows, the progress area, the close question, the tray menu and taking the window down
// while a tool runs.

#include "app/main_window.h"

#include "app/clip_page.h"
#include "app/convert_page.h"
#include "app/language_menu.h"
#include "app/merge_page.h"
#include "app/output_row.h"
#include "app/progress_area.h"
#include "lists/video_list.h"
#include "support/test_support.h"
#include "tool/progress_monitor.h"
#include "tool/run_directory.h"
#include "tool/settings_file.h"
#include "tool/settings_keys.h"
#include "tool/tool_runner.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <csignal>
#include <future>
#include <memory>
#include <thread>

#include <cerrno>
#include <signal.h>

using namespace yz;

// Test class whose private slots QtTest runs one by one as test functions; each slot ending in
// _data supplies the rows for the slot of the same name, which reads them back with QFETCH.
class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init before every test function and before each of its data rows, so the
    // toolProcesses state begins from reset() each time;
    // destructionEndsOnlyOurToolAndReleasesWorkers relies on this when it compares runningCount
    // with 1 and then 0.
    void init() { toolProcesses::reset(); }

    void controlsCarryTheirFormNames_data();
    void controlsCarryTheirFormNames();
    void pageButtonsChooseThePage();
    void outputRowsRestored_data();
    void outputRowsRestored();
    void saveModeRestored_data();
    void saveModeRestored();
    void browseAndOpen_data();
    void browseAndOpen();
    void progressAreaFollowsMonitors();
    void closeQuestion_data();
    void closeQuestion();
    void trayMenu();
    void languageChoice();
    void destructionEndsOnlyOurToolAndReleasesWorkers();
};

// Every control the other parts of the program look up: its kind, caption, page and state
// when the window opens.
void MainWindowTest::controlsCarryTheirFormNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    // An empty state means the control must be unchecked, enabled and, outside the pages, visible;
    // "checked", "disabled" and "hidden" each change exactly one of those three checks.
    QTest::addColumn<int>("page"); // -1: outside the pages
    QTest::addColumn<QString>("state");

    // The row is named after the control, so a failure is reported under the form name being
    // looked up; rows that pass no state get the empty default.
    auto row = [](const char *name, const char *kind, const char *caption, int page, const char *state = "") {
        QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(kind)
                            << QString::fromUtf8(caption) << page << QString::fromUtf8(state);
    };
    // Only the first of the three page buttons starts checked, which matches the first page being
    // the one shown when the window opens.
    row("超级按钮1", "QToolButton", "批量转换视频", -1, "checked");
    row("超级按钮2", "QToolButton", "批量合并视频", -1);
    row("超级按钮3", "QToolButton", "批量剪辑视频", -1);
    // The progress bars and their labels start hidden; progressAreaFollowsMonitors shows when they
    // appear and disappear.
    row("进度条1", "QProgressBar", "", -1, "hidden");
    row("进度条2", "QProgressBar", "", -1, "hidden");
    row("透明标签4", "QLabel", "0 %", -1, "hidden");
    row("透明标签5", "QLabel", "0 / 0", -1, "hidden");

    row("超级列表框1", "yz::VideoListView", "", 0);
    row("超级按钮5", "QPushButton", "添加视频", 0);
    row("超级按钮6", "QPushButton", "添加视频文件夹", 0);
    row("超级按钮9", "QPushButton", "全选", 0);
    row("超级按钮10", "QPushButton", "反选", 0);
    row("超级按钮7", "QPushButton", "删除已选择的原视频地址", 0);
    row("超级按钮8", "QPushButton", "清空表格", 0);
    // 单选框1 and 单选框9 are both checked on the same page, so the format choice and the save choice
    // must not exclude each other.
    row("单选框1", "QRadioButton", "MP4视频", 0, "checked");
    row("单选框2", "QRadioButton", "FLV视频", 0);
    row("单选框3", "QRadioButton", "MOV视频", 0);
    row("单选框4", "QRadioButton", "MKV视频", 0);
    row("单选框5", "QRadioButton", "TS视频", 0);
    row("单选框6", "QRadioButton", "WMV视频", 0);
    row("单选框7", "QRadioButton", "MP3音频", 0);
    row("单选框8", "QRadioButton", "保存在原视频相同位置", 0);
    // With no stored 保存方式 the window checks 单选框9; saveModeRestored covers the stored values.
    row("单选框9", "QRadioButton", "指定位置", 0, "checked");
    row("编辑框1", "QLineEdit", "", 0);
    row("超级按钮11", "QPushButton", "浏览", 0);
    row("超级按钮12", "QPushButton", "打开文件夹", 0);
    row("选择框1", "QCheckBox", "转换成功后，删除原视频文件（删除后的文件不能恢复）", 0);
    row("超级按钮13", "QPushButton", "开始转换", 0);

    row("超级列表框2", "yz::VideoListView", "", 1);
    row("超级列表框3", "yz::VideoListView", "", 1);
    row("超级按钮14", "QPushButton", "添加视频", 1);
    row("超级按钮15", "QPushButton", "添加视频文件夹", 1);
    row("超级按钮18", "QPushButton", "全选", 1);
    row("超级按钮19", "QPushButton", "反选", 1);
    row("超级按钮16", "QPushButton", "删除已选择的原视频１地址", 1);
    row("超级按钮17", "QPushButton", "清空表格", 1);
    row("超级按钮20", "QPushButton", "添加视频", 1);
    row("超级按钮21", "QPushButton", "添加视频文件夹", 1);
    row("超级按钮24", "QPushButton", "全选", 1);
    row("超级按钮25", "QPushButton", "反选", 1);
    row("超级按钮22", "QPushButton", "删除已选择的原视频２地址", 1);
    row("超级按钮23", "QPushButton", "清空表格", 1);
    row("透明标签12", "QLabel", "共 0 个视频", 1);
    row("透明标签13", "QLabel", "共 0 个视频", 1);
    // Both merge-all boxes and the start button 超级按钮26 start disabled while the two merge lists
    // are still empty.
    row("选择框2", "QCheckBox", "合并所有原视频１", 1, "disabled");
    row("选择框3", "QCheckBox", "合并所有原视频２", 1, "disabled");
    row("透明标签11", "QLabel", "0", 1);
    row("单选框10", "QRadioButton", "MP4", 1, "checked");
    row("单选框15", "QRadioButton", "WMV", 1);
    row("分组框4", "QGroupBox", "第四步：设置新视频保存位置", 1);
    row("编辑框2", "QLineEdit", "", 1);
    row("超级按钮27", "QPushButton", "浏览", 1);
    row("超级按钮28", "QPushButton", "打开文件夹", 1);
    row("超级按钮26", "QPushButton", "开始合并", 1, "disabled");

    row("超级列表框4", "yz::VideoListView", "", 2);
    row("超级按钮29", "QPushButton", "添加视频", 2);
    row("超级按钮30", "QPushButton", "添加视频文件夹", 2);
    row("超级按钮33", "QPushButton", "全选", 2);
    row("超级按钮34", "QPushButton", "反选", 2);
    row("超级按钮31", "QPushButton", "删除已选择的原视频地址", 2);
    row("超级按钮32", "QPushButton", "清空表格", 2);
    row("透明标签35", "QLabel", "共 0 个视频", 2);
    // This control has an ASCII object name, but it is looked up in exactly the same way as the
    // others.
    row("clipOptionsArea", "QGroupBox", "第二步：设置新视频选项", 2);
    row("单选框16", "QRadioButton", "MP4", 2, "checked");
    row("单选框21", "QRadioButton", "WMV", 2);
    row("编辑框3", "QLineEdit", "", 2);
    row("超级按钮35", "QPushButton", "浏览", 2);
    row("超级按钮36", "QPushButton", "打开文件夹", 2);
    // The clip start button starts disabled in the same way, with its list empty.
    row("超级按钮37", "QPushButton", "开始剪辑", 2, "disabled");
}

// Each row builds its own window and checks five things about the named control: that exactly one
// widget has that name, its class, its caption, which page holds it, and its checked, enabled and
// visible state.
void MainWindowTest::controlsCarryTheirFormNames() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(int, page);
    QFETCH(QString, state);

    // Every test here builds its window inside a fresh test::RunDir; outputRowsRestored shows that
    // the default folders and the data folder are created under its path.
    test::RunDir dir;
    MainWindow window;
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("砚舟视频剪辑工具"));
    const QList<QWidget *> found = window.findChildren<QWidget *>(name);
    // findChildren searches the whole widget tree, so a count of one proves the name is unique
    // across every page and everything outside them.
    QCOMPARE(found.size(), 1);
    QWidget *w = found.first();
    // inherits takes the class name including its namespace, as in "yz::VideoListView"; on a
    // failure the message shows the real class.
    QVERIFY2(w->inherits(kind.toLatin1()), w->metaObject()->className());

    // Only buttons, labels and group boxes give a caption; line edits, progress bars and list
    // views leave text empty.
    QString text;
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        text = b->text();
    else if (auto *l = qobject_cast<QLabel *>(w))
        text = l->text();
    else if (auto *g = qobject_cast<QGroupBox *>(w))
        text = g->title();
    // The comparison is skipped only when both the expected and the actual text are empty, so a
    // row with no caption still fails if the widget shows any text.
    if (!caption.isEmpty() || !text.isEmpty())
        QCOMPARE(text, caption);

    // Page -1 means the control must lie entirely outside the tab widget, not merely outside one
    // particular page.
    if (page >= 0)
        QVERIFY(window.pages()->widget(page)->isAncestorOf(w));
    else
        QVERIFY(!window.pages()->isAncestorOf(w));

    // Buttons that are not checkable always report false here, so a "checked" row can only pass on
    // a checkable button.
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        QCOMPARE(b->isChecked(), state == QStringLiteral("checked"));
    QCOMPARE(w->isEnabled(), state != QStringLiteral("disabled"));
    // Visibility is checked only outside the pages, because after show() only the current page is
    // visible and controls on pages 1 and 2 would fail the check.
    if (page < 0)
        QCOMPARE(w->isVisible(), state != QStringLiteral("hidden"));
}

void MainWindowTest::pageButtonsChooseThePage() {
    test::RunDir dir;
    MainWindow window;
    window.show();
    // The tab widget is found by its form name, like every other control in these tests.
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("选择夹1"));
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QStringLiteral("视频转换"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("合并视频"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("剪辑视频"));

    // Choosing a page leaves what the other pages hold as it was.
    window.convertList()->appendVideo(QStringLiteral("/v/a.mp4"));
    // The sequence clicks each page button in turn and clicks 超级按钮2 twice in a row; the second
    // click must leave it checked, so clicking an already chosen button never turns it off.
    for (int index : {2, 0, 1, 1, 2}) {
        auto *button = window.findChild<QToolButton *>(QStringLiteral("超级按钮%1").arg(index + 1));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(tabs->currentIndex(), index);
        QVERIFY(button->isChecked());
    }
    // The single row added before any switching is still in the list after five page changes.
    QCOMPARE(window.convertList()->itemCount(), 1);
    // The tabs themselves keep the large buttons in step.
    tabs->setCurrentIndex(0);
    // Moving the tab widget directly, without clicking anything, must also update the checked
    // state of the page button.
    QVERIFY(window.pageButton(0)->isChecked());
}

// Two rows for each of the three sections: one where no folder is stored, and one that stores a
// folder whose parent does not exist and whose name contains a space.
void MainWindowTest::outputRowsRestored_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("stored"); // "" = no entry, else a folder under the run directory

    for (const auto &[section, edit] :
         {std::pair{"批量转换视频", "编辑框1"}, std::pair{"批量合并视频", "编辑框2"},
          std::pair{"批量剪辑视频", "编辑框3"}}) {
        // addRow formats the section name into the row name, for example "批量转换视频 default".
        QTest::addRow("%s default", section)
            << QString::fromUtf8(section) << QString::fromUtf8(edit) << QString();
        QTest::addRow("%s stored, missing", section)
            << QString::fromUtf8(section) << QString::fromUtf8(edit) << QStringLiteral("gone/新 文件夹");
    }
}

void MainWindowTest::outputRowsRestored() {
    QFETCH(QString, section);
    QFETCH(QString, edit);
    QFETCH(QString, stored);

    test::RunDir dir;
    // The expected text is either the default folder "<run>/新媒体" or the stored value, such as
    // "<run>/gone/新 文件夹".
    const QString expected = dir.path() + u'/' + (stored.isEmpty() ? QStringLiteral("新媒体") : stored);
    // The setting is written before the window exists, so the value must be picked up while the
    // window is being built.
    if (!stored.isEmpty())
        QVERIFY(SettingsFile::standard().write(section, QStringLiteral("保存位置"), expected));
    // The folder must not exist yet, so the isDir check below proves that building the window
    // created it, including the missing parent "gone".
    QVERIFY(!QFileInfo::exists(expected));

    MainWindow window;
    auto *box = window.findChild<QLineEdit *>(edit);
    QVERIFY(box);
    QCOMPARE(box->text(), expected);
    // Besides the output folder, the window also creates a data folder directly under the run
    // directory.
    QVERIFY(QFileInfo(expected).isDir());
    QVERIFY(QFileInfo(dir.path() + QStringLiteral("/data")).isDir());
    // Restoring reads; it does not write the default back.
    QCOMPARE(SettingsFile::standard().read(section, QStringLiteral("保存位置")),
             stored.isEmpty() ? QString() : expected);
}

// A missing entry and "b" both select 单选框9; "a" and any other value such as "x" select 单选框8.
void MainWindowTest::saveModeRestored_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("chosenFolder");
    QTest::newRow("missing") << QString() << true;
    QTest::newRow("b") << QStringLiteral("b") << true;
    QTest::newRow("a") << QStringLiteral("a") << false;
    QTest::newRow("other") << QStringLiteral("x") << false;
}

void MainWindowTest::saveModeRestored() {
    QFETCH(QString, stored);
    QFETCH(bool, chosenFolder);
    test::RunDir dir;
    // An empty row value means no entry is written, so the window sees the setting as missing.
    if (!stored.isEmpty())
        SettingsFile::standard().write(QStringLiteral("批量转换视频"), QStringLiteral("保存方式"), stored);
    MainWindow window;
    // The two save radios must always be opposite, whatever the stored value.
    QCOMPARE(window.findChild<QRadioButton *>(QStringLiteral("单选框9"))->isChecked(), chosenFolder);
    QCOMPARE(window.findChild<QRadioButton *>(QStringLiteral("单选框8"))->isChecked(), !chosenFolder);
}

// Six rows in total: each page's browse and open buttons, once with a folder chosen and once with
// the dialog cancelled.
void MainWindowTest::browseAndOpen_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("browse");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("cancel");

    // A table of form names for each page, together with the dialog title the folder picker must
    // receive.
    const struct {
        int page;
        const char *browse, *open, *edit, *section, *title;
    } rows[] = {{0, "超级按钮11", "超级按钮12", "编辑框1", "批量转换视频", "新媒体保存位置"},
                {1, "超级按钮27", "超级按钮28", "编辑框2", "批量合并视频", "新视频保存位置"},
                {2, "超级按钮35", "超级按钮36", "编辑框3", "批量剪辑视频", "新视频保存位置"}};
    for (const auto &r : rows) {
        for (bool cancel : {false, true}) {
            QTest::addRow("%s %s", r.section, cancel ? "cancelled" : "chosen")
                << r.page << QString::fromUtf8(r.browse) << QString::fromUtf8(r.open)
                << QString::fromUtf8(r.edit) << QString::fromUtf8(r.section) << QString::fromUtf8(r.title)
                << cancel;
        }
    }
}

void MainWindowTest::browseAndOpen() {
    QFETCH(int, page);
    QFETCH(QString, browse);
    QFETCH(QString, open);
    QFETCH(QString, edit);
    QFETCH(QString, section);
    QFETCH(QString, title);
    QFETCH(bool, cancel);

    test::RunDir dir;
    // Storing "a" starts 单选框8 checked, as saveModeRestored shows, so the first-page rows can prove
    // that browsing switches to 单选框9.
    SettingsFile::standard().write(QStringLiteral("批量转换视频"), QStringLiteral("保存方式"),
                                   QStringLiteral("a"));
    MainWindow window;
    window.show();
    // showPage brings the row's page forward before its buttons are clicked.
    window.showPage(page);
    auto *box = window.findChild<QLineEdit *>(edit);
    // The current text must be passed to the picker as its starting folder, and it is also what a
    // cancel must leave in place.
    const QString before = box->text();
    const QString chosen = dir.path() + QStringLiteral("/输出 一");

    // The edit box's direct parent is the OutputRow; the picker and opener are replaced there, so
    // no real dialog or file manager opens during the test.
    auto *row = qobject_cast<OutputRow *>(box->parentWidget());
    QVERIFY(row);
    QStringList calls;
    bool folderChoiceWhenAsked = false;
    // The picker records its two arguments and the state of the radio at the moment it is called,
    // and returns the folder padded with blanks, or an empty string to stand for a cancel.
    row->setFolderPicker([&](const QString &initial, const QString &dialogTitle) {
        calls << initial << dialogTitle;
        folderChoiceWhenAsked = window.findChild<QRadioButton *>(QStringLiteral("单选框9"))->isChecked();
        // Blanks around the answer are not part of the folder.
        return cancel ? QString() : QStringLiteral("  ") + chosen + QStringLiteral(" ");
    });
    QStringList opened;
    // The opener only records which folder it was asked to open.
    row->setFolderOpener([&](const QString &folder) { opened << folder; });

    QTest::mouseClick(window.findChild<QPushButton *>(browse), Qt::LeftButton);
    // The picker must be called exactly once, with the box's current text and the page's dialog
    // title.
    QCOMPARE(calls, (QStringList{before, title}));
    // A chosen folder appears trimmed of its blanks; a cancel keeps the old text.
    const QString expected = cancel ? before : chosen;
    QCOMPARE(box->text(), expected);
    // A choice is stored under the page's own section; a cancel stores nothing, and the fresh run
    // directory holds no 保存位置 entry, so the read returns empty.
    QCOMPARE(SettingsFile::standard().read(section, QStringLiteral("保存位置")), cancel ? QString() : chosen);
    // Only the first page has save-mode radios to check.
    if (page == 0) {
        // "指定位置" is selected before the dialog opens, whatever its outcome.
        QVERIFY(folderChoiceWhenAsked);
        QVERIFY(window.findChild<QRadioButton *>(QStringLiteral("单选框9"))->isChecked());
        QVERIFY(!window.findChild<QRadioButton *>(QStringLiteral("单选框8"))->isChecked());
    }

    QTest::mouseClick(window.findChild<QPushButton *>(open), Qt::LeftButton);
    // The open button passes the box's current text in both outcomes, whether a folder was chosen
    // or the dialog was cancelled.
    QCOMPARE(opened, QStringList{expected});
}

void MainWindowTest::progressAreaFollowsMonitors() {
    test::RunDir dir;
    MainWindow window;
    window.show();
    ProgressMonitor first;
    ProgressMonitor second;
    // Both monitors feed the same area; the sections below show which one it displays at each
    // point.
    window.progressArea()->attach(&first);
    window.progressArea()->attach(&second);
    auto *itemBar = window.findChild<QProgressBar *>(QStringLiteral("进度条2"));
    auto *itemLabel = window.findChild<QLabel *>(QStringLiteral("透明标签5"));
    auto *percentBar = window.findChild<QProgressBar *>(QStringLiteral("进度条1"));
    auto *percentLabel = window.findChild<QLabel *>(QStringLiteral("透明标签4"));

    // Jobs signal from their worker threads.
    std::thread([&] {
        first.showFor(4);
        for (int item = 1; item <= 2; ++item) {
            first.startItem(item, 4);
            first.endItem();
        }
        first.startItem(3, 4);
        // 00:01:40 is 100 s and the reported 00:02:30 is 150 s, so the label reads "150 %" while
        // the bar stops at 100.
        first.setTotalDuration(QStringLiteral("00:01:40"));
        first.reportProgress({QStringLiteral("文件不存在"), QStringLiteral("00:02:30")});
    }).join();
    QTRY_COMPARE(percentLabel->text(), QStringLiteral("150 %"));
    QCOMPARE(percentBar->value(), 100);
    QCOMPARE(itemLabel->text(), QStringLiteral("3 / 4"));
    // The item bar counts the ended items and the running one's fraction (at most whole).
    QCOMPARE(double(itemBar->value()) / itemBar->maximum(), 3.0 / 4);
    for (QWidget *w : std::initializer_list<QWidget *>{itemBar, itemLabel, percentBar, percentLabel})
        QVERIFY(w->isVisible());
    // Item 3 ends and item 4 starts; 7 s of 100 s gives "7 %", and the item bar becomes (3 + 0.07)
    // / 4.
    std::thread([&] {
        first.endItem();
        first.startItem(4, 4);
        first.setTotalDuration(QStringLiteral("00:01:40"));
        first.reportProgress({QStringLiteral("文件不存在"), QStringLiteral("00:00:07")});
    }).join();
    QTRY_COMPARE(percentLabel->text(), QStringLiteral("7 %"));
    QCOMPARE(itemLabel->text(), QStringLiteral("4 / 4"));
    QCOMPARE(double(itemBar->value()) / itemBar->maximum(), 3.07 / 4);

    // A second job's end leaves the bars to the job still running; the last end hides them.
    std::thread([&] { second.showFor(2); }).join();
    // After second.showFor(2) the area shows the second monitor: item 1 of 2, "0 %" and an empty
    // bar.
    QTRY_COMPARE(itemLabel->text(), QStringLiteral("1 / 2"));
    QCOMPARE(percentLabel->text(), QStringLiteral("0 %"));
    QCOMPARE(itemBar->value(), 0);
    std::thread([&] { second.hide(); }).join();
    // No condition is awaited here, so processEvents delivers the pending hide before checking
    // that the first job still keeps the bars shown.
    QCoreApplication::processEvents();
    QVERIFY(itemBar->isVisible());
    std::thread([&] { first.hide(); }).join();
    // With both monitors hidden, all four widgets go hidden.
    QTRY_VERIFY(!itemBar->isVisible());
    for (QWidget *w : std::initializer_list<QWidget *>{itemBar, itemLabel, percentBar, percentLabel})
        QVERIFY(!w->isVisible());
}

void MainWindowTest::closeQuestion_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void MainWindowTest::closeQuestion() {
    QFETCH(bool, answer);
    test::RunDir dir;
    MainWindow window;
    window.show();
    // Waiting until the window is exposed makes close() act on a window that is really shown.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int asked = 0;
    // The injected question replaces the dialog; asked counts how many times it runs.
    window.setCloseQuestion([&] {
        ++asked;
        return answer;
    });
    // close() returns the answer: yes closes the window, no keeps it visible; either way the
    // question is asked exactly once.
    QCOMPARE(window.close(), answer);
    QCOMPARE(asked, 1);
    QCOMPARE(window.isVisible(), !answer);
}

void MainWindowTest::trayMenu() {
    test::RunDir dir;
    MainWindow window;
    window.show();
    // The tray menu is looked up by its object name among the window's children.
    QMenu *menu = window.findChild<QMenu *>(QStringLiteral("菜单二"));
    QVERIFY(menu);
    const QList<QAction *> actions = menu->actions();
    // Exactly five entries in this order; the third is the action whose submenu is the window's
    // language menu.
    QCOMPARE(actions.size(), 5);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("显示|隐藏"));
    QCOMPARE(actions.at(1)->text(), QStringLiteral("软件官网"));
    QCOMPARE(actions.at(2)->menu(), window.languageMenu());
    QVERIFY(actions.at(3)->isSeparator());
    QCOMPARE(actions.at(4)->text(), QStringLiteral("退出软件"));

    // The first entry toggles the window: hidden after one trigger, shown again after the next.
    actions.at(0)->trigger();
    QVERIFY(!window.isVisible());
    actions.at(0)->trigger();
    QVERIFY(window.isVisible());

    // "退出软件" leaves without the question.
    int asked = 0;
    // A question that answers no would block an ordinary close, as the "no" row of closeQuestion
    // shows.
    window.setCloseQuestion([&] {
        ++asked;
        return false;
    });
    actions.at(4)->trigger();
    // After "退出软件" has been triggered, close() succeeds without ever calling the question.
    QVERIFY(window.close());
    QCOMPARE(asked, 0);
}

// The language menu remembers a choice like any other setting; a language that is not the
// interface's offers to open the window again in it (asked in that language), never while a
// job runs. A choice not taken now still holds at the next start, whatever the locale.
void MainWindowTest::languageChoice() {
    test::RunDir dir;
    MainWindow window;
    QStringList asked;
    bool answer = false;
    // The injected question records the language code, with " rows" added when any list has rows,
    // and returns whatever answer currently holds.
    window.setReopenQuestion([&](Language language, bool listsHaveRows) {
        asked << languageCode(language) + (listsHaveRows ? QStringLiteral(" rows") : QString());
        return answer;
    });
    LanguageMenu *menu = window.languageMenu();
    // At the start Chinese is checked and the 界面语言 button reads "中文".
    QVERIFY(menu->action(Language::Chinese)->isChecked());
    QCOMPARE(window.findChild<QToolButton *>(QStringLiteral("界面语言"))->text(), QStringLiteral("中文"));
    // This row makes the first question report " rows".
    window.convertList()->appendVideos({QStringLiteral("/v/a.mp4")});

    // Choosing English stores "en" and asks once; the answer is false, so English stays checked
    // but no reopen is requested.
    menu->action(Language::English)->trigger();
    QCOMPARE(readSetting(settingKeys::language()), QStringLiteral("en"));
    QCOMPARE(asked, QStringList{"en rows"});
    QVERIFY(menu->action(Language::English)->isChecked());
    QVERIFY(!window.reopenRequested());
    // The stored "en" wins over a zh_CN locale.
    QCOMPARE(chooseLanguage(readSetting(settingKeys::language()), QStringLiteral("zh_CN")),
             Language::English);

    // The interface's own language: remembered, nothing to ask.
    menu->action(Language::Chinese)->trigger();
    // Choosing Chinese stores "zh" without asking; the list still holds a single entry.
    QCOMPARE(readSetting(settingKeys::language()), QStringLiteral("zh"));
    QCOMPARE(asked.size(), 1);
    // The stored "zh" wins over an en_US locale.
    QCOMPARE(chooseLanguage(readSetting(settingKeys::language()), QStringLiteral("en_US")),
             Language::Chinese);

    // With the lists emptied and the answer now yes, the question arrives without " rows" and a
    // reopen is requested.
    answer = true;
    window.convertList()->clearAll();
    menu->action(Language::English)->trigger();
    QCOMPARE(asked.last(), QStringLiteral("en"));
    QVERIFY(window.reopenRequested());
}

void MainWindowTest::destructionEndsOnlyOurToolAndReleasesWorkers() {
    // The test reads the tool's process id from the file named by FAKE_TOOL_PIDFILE.
    test::RunDir dir(test::fakeToolPath());
    const QString pidFile = dir.path() + QStringLiteral("/tool.pid");
    qputenv("FAKE_TOOL_PIDFILE", pidFile.toLocal8Bit());

    // A process this program did not start through the runner: it must survive.
    QProcess bystander;
    // An ordinary "sleep 30" started outside the runner; the last check requires it to still be
    // running.
    bystander.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(bystander.waitForStarted());
    // On every way out of the test, including failed checks, the bystander is killed and waited
    // for, and the variable is removed.
    auto endBystander = qScopeGuard([&] {
        bystander.kill();
        bystander.waitForFinished();
        qunsetenv("FAKE_TOOL_PIDFILE");
    });

    // Holding the window in a unique_ptr lets the test destroy it at a chosen moment and time how
    // long that takes.
    auto window = std::make_unique<MainWindow>();
    window->show();
    VideoList *list = window->clipList();

    std::promise<ToolResult> toolDone;
    std::future<ToolResult> toolResult = toolDone.get_future();
    // The tool run happens on its own thread and its result reaches this thread through the
    // future; the final checks expect that run to end as Killed.
    std::thread toolWorker(
        [&] { toolDone.set_value(runTool(toolPath(), ArgLine().opts(QStringLiteral("--mode=hang")))); });
    // Not joinable until it is assigned below; the join step checks joinable because a failed
    // check may come before that assignment.
    std::thread listWorker;

    QStringList steps;
    int runningWhenAsked = -1;
    pid_t pid = 0;
    // The first callback records "ask" and the number of running tools at that moment, and the
    // second joins the workers; the checks require "ask" before "join", with one tool still
    // running when asked.
    window->addShutdownStep(
        [&] {
            steps << QStringLiteral("ask");
            runningWhenAsked = toolProcesses::runningCount();
        },
        [&] {
            steps << QStringLiteral("join");
            // A tool the window failed to end is ended here, so the test fails instead of hanging.
            if (toolResult.wait_for(std::chrono::seconds(5)) != std::future_status::ready && pid > 0)
                ::kill(pid, SIGKILL);
            if (listWorker.joinable())
                listWorker.join();
            // The tool worker is joined on every path, because destroying a std::thread that is
            // still joinable terminates the program.
            toolWorker.join();
        });
    // Whatever fails below, the window goes and its steps join the workers.
    auto cleanup = qScopeGuard([&] { window.reset(); });

    // Waits up to 10 s for the tool to write a non-empty pid file.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pidFile).size() > 0, 10000);
    QFile f(pidFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // toLongLong gives 0 for unreadable text, so the pid > 0 check below catches both a bad file
    // and an empty one.
    pid = static_cast<pid_t>(f.readAll().trimmed().toLongLong());
    QVERIFY(pid > 0);

    // A worker that waits on a list call, which this thread no longer serves from here on.
    listWorker = std::thread([list] { list->appendItem(); });
    // The pause gives the list worker time to reach its call before the window is destroyed.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    QElapsedTimer clock;
    clock.start();
    // Destruction has to finish within 3 s even though a tool is hanging and a worker is waiting
    // on the list.
    window.reset();
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));

    QCOMPARE(steps, (QStringList{QStringLiteral("ask"), QStringLiteral("join")}));
    QCOMPARE(runningWhenAsked, 1);
    // The future must already be ready, so the tool run was ended during the window's destruction.
    QVERIFY(toolResult.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
    QCOMPARE(toolResult.get().end, ToolResult::End::Killed);
    QCOMPARE(toolProcesses::runningCount(), 0);
    // Signal 0 sends nothing and only tests whether the process exists; -1 with ESRCH means the
    // tool's process is gone.
    QVERIFY(::kill(pid, 0) == -1 && errno == ESRCH);
    QCOMPARE(bystander.state(), QProcess::Running);
}

// QTEST_MAIN supplies main() for this test class; the .moc include provides the meta-object code
// for a class declared in a .cpp file.
QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
