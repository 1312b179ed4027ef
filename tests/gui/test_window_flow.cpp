// The main window as a user drives it: lists filled through their commands, the
// conversion started from its button, counts following the lists.

#include "app/convert_controller.h"
#include "app/list_commands.h"
#include "app/main_window.h"
#include "jobs/convert/convert_job.h"
#include "lists/video_list.h"
#include "support/test_support.h"
#include "tool/settings_file.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using namespace yz;

// Each test drives a real MainWindow through its controls, found by object name, and answers the
// window's close question with yes before the window goes out of scope.
class WindowFlowTest : public QObject {
    Q_OBJECT

private:
    // Looks a control up by its object name among all of the window's descendants. A missing name
    // stops the whole run with that name in the message, so no caller has to check for null.
    template <typename T> static T *control(MainWindow &window, const char *name) {
        T *w = window.findChild<T *>(QString::fromUtf8(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }

private Q_SLOTS:
    // Set once, before any test makes a window, so every window in the run sees the variable.
    void initTestCase() { qputenv("YANZHOU_NO_PATH_TOOL", "1"); }
    // A closed window ends every tool of the program; the next test's window starts anew.
    void init() { toolProcesses::reset(); }

    void folderConvertedFromTheWindow() {
        test::RunDir dir;
        QTemporaryDir media;
        QDir().mkpath(media.path() + QStringLiteral("/sub"));
        const QString a = media.path() + QStringLiteral("/sub/片段 one.mp4");
        const QString b = media.path() + QStringLiteral("/two.mp4");
        QVERIFY(test::makeClip(a, 1.0));
        QVERIFY(test::makeClip(b, 2.0));
        const QString out = dir.path() + QStringLiteral("/成品");

        MainWindow window;
        window.show();
        ListCommands *commands = window.listCommands(0);
        // The chooser returns the media folder without asking, so the click on 超级按钮6 adds that
        // folder without opening a dialog.
        commands->setFolderChooser([&](QWidget *, const QString &) { return media.path(); });
        // The spy is made before the click so that an addingFinished emitted early is still
        // counted.
        QSignalSpy added(commands, &ListCommands::addingFinished);
        control<QAbstractButton>(window, "超级按钮6")->click();
        QVERIFY(added.wait(10000));
        VideoList *list = window.convertList();
        QCOMPARE(list->itemCount(), 2);
        // Column 1 holds the path. The file in "sub" comes before "two.mp4", which sits directly
        // in the chosen folder.
        QCOMPARE(list->itemText(0, 1), a); // subfolders first, the folder's own files last
        QCOMPARE(list->itemText(1, 1), b);

        control<QAbstractButton>(window, "单选框4")->click(); // MKV
        control<QAbstractButton>(window, "单选框9")->click(); // 指定位置
        control<QLineEdit>(window, "编辑框1")->setText(out);
        auto *start = control<QAbstractButton>(window, "超级按钮13");
        auto *bar = control<QProgressBar>(window, "进度条1");
        // On the click the button text turns to 停止转换 at once. It turns back to 开始转换 only when the
        // conversion ends, and the progress bar is shown only in between.
        start->click();
        QCOMPARE(start->text(), QStringLiteral("停止转换"));
        QTRY_VERIFY(bar->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(start->text(), QStringLiteral("开始转换"), 60000);
        QTRY_VERIFY(!bar->isVisible());

        // Column 2 holds each row's status.
        for (int row = 0; row < 2; ++row)
            QCOMPARE(list->itemText(row, 2), QStringLiteral("任务完成"));
        for (const QString &source : {a, b}) {
            // completeBaseName drops only the last suffix, so "sub/片段 one.mp4" is expected as
            // "<out>/片段 one.mkv". The subfolder is not kept in the target path.
            const QString target = out + u'/' + QFileInfo(source).completeBaseName() + QStringLiteral(".mkv");
            QVERIFY2(QFileInfo::exists(target), qPrintable(target));
            // Durations must agree within 0.1 s, and the sources must still exist after the
            // conversion.
            QVERIFY(qAbs(test::mediaDuration(target) - test::mediaDuration(source)) < 0.1);
            QVERIFY(QFileInfo::exists(source));
        }
        // The choices are read back from the settings file: 保存方式 "b" goes with the 指定位置 radio
        // button, and 保存位置 holds the typed folder.
        const SettingsFile settings = SettingsFile::standard();
        QCOMPARE(settings.read(QStringLiteral("批量转换视频"), QStringLiteral("保存方式")),
                 QStringLiteral("b"));
        QCOMPARE(settings.read(QStringLiteral("批量转换视频"), QStringLiteral("保存位置")), out);
        window.setCloseQuestion([] { return true; });
    }

    // "同时处理" is kept in the settings and read by the next run, which makes its rows two at
    // a time; a new window shows the kept number.
    void sideBySideFromTheWindow() {
        // The spin box's maximum is maxWorkers(), so on one processor the value 2 could not be
        // set.
        if (BatchJob::maxWorkers() < 2)
            QSKIP("this machine has one processor");
        test::RunDir dir;
        QStringList clips;
        for (int k = 1; k <= 3; ++k) {
            clips << dir.path() + QStringLiteral("/c%1.mp4").arg(k);
            QVERIFY(test::makeClip(clips.last()));
        }
        {
            MainWindow window;
            window.show();
            auto *sideBySide = control<QSpinBox>(window, "同时处理");
            QCOMPARE(sideBySide->value(), 1);
            QCOMPARE(sideBySide->maximum(), BatchJob::maxWorkers());
            // Changing the spin box writes the setting at once, as the next check shows.
            sideBySide->setValue(2);
            QCOMPARE(SettingsFile::standard().read(QStringLiteral("程序"), QStringLiteral("同时处理")),
                     QStringLiteral("2"));

            QSignalSpy added(window.listCommands(0), &ListCommands::addingFinished);
            window.listCommands(0)->addPaths(clips);
            // The count check covers an addingFinished that was emitted inside addPaths itself,
            // before wait() could start listening.
            QVERIFY(added.count() > 0 || added.wait(20000));
            auto *start = control<QAbstractButton>(window, "超级按钮13");
            start->click();
            QTRY_COMPARE_WITH_TIMEOUT(start->text(), QStringLiteral("开始转换"), 60000);
            // The finished job used as many workers as the spin box asked for.
            QCOMPARE(window.convertController()->job()->workers(), 2);
            for (int row = 0; row < 3; ++row)
                QCOMPARE(window.convertList()->itemText(row, 2), QStringLiteral("任务完成"));
            window.setCloseQuestion([] { return true; });
        }
        MainWindow again;
        QCOMPARE(control<QSpinBox>(again, "同时处理")->value(), 2);
        again.setCloseQuestion([] { return true; });
    }

    void countsFollowTheLists() {
        test::RunDir dir;
        MainWindow window;
        window.show();
        // Adds paths to one list and returns only after that list's adding has finished.
        const auto addTo = [&](int list, const QStringList &paths) {
            QSignalSpy added(window.listCommands(list), &ListCommands::addingFinished);
            window.listCommands(list)->addPaths(paths);
            QVERIFY(added.count() > 0 || added.wait(20000));
        };
        // None of these paths exists, yet each one still gets a row.
        addTo(1, {QStringLiteral("/nowhere/a.mp4"), QStringLiteral("/nowhere/b.mp4")});
        addTo(2, {QStringLiteral("/nowhere/c.mp4"), QStringLiteral("/nowhere/d.mp4"),
                  QStringLiteral("/nowhere/e.mp4")});
        addTo(3, {QStringLiteral("/nowhere/f.mp4")});

        QCOMPARE(control<QLabel>(window, "透明标签12")->text(), QStringLiteral("共 2 个视频"));
        QCOMPARE(control<QLabel>(window, "透明标签13")->text(), QStringLiteral("共 3 个视频"));
        // With 2, 3 and 1 rows in lists 1, 2 and 3, this label reads 6.
        QCOMPARE(control<QLabel>(window, "透明标签11")->text(), QStringLiteral("6"));
        QVERIFY(control<QAbstractButton>(window, "超级按钮26")->isEnabled());
        QCOMPARE(control<QLabel>(window, "透明标签35")->text(), QStringLiteral("共 1 个视频"));
        // A file the tool cannot read keeps its row with an empty duration.
        QCOMPARE(window.mergeFirstList()->itemText(0, 2), QString());

        control<QAbstractButton>(window, "选择框3")->click(); // join all second parts
        // Ticking 选择框3 drops the same label from 6 to 2 while the lists stay unchanged.
        QCOMPARE(control<QLabel>(window, "透明标签11")->text(), QStringLiteral("2"));

        control<QAbstractButton>(window, "超级按钮17")->click(); // 清空表格 of the first list
        // Emptying the first list takes its own count and label 11 both to 0, and 超级按钮26 becomes
        // disabled.
        QCOMPARE(control<QLabel>(window, "透明标签12")->text(), QStringLiteral("共 0 个视频"));
        QCOMPARE(control<QLabel>(window, "透明标签11")->text(), QStringLiteral("0"));
        QVERIFY(!control<QAbstractButton>(window, "超级按钮26")->isEnabled());
        window.setCloseQuestion([] { return true; });
    }
};

QTEST_MAIN(WindowFlowTest)
#include "test_window_flow.moc"
