// The clip page's preview and recipes: the picture follows the options, the row and the
// moment; the window keeps answering while pictures are made; options that cannot be used
// show why; "试看 5 秒" hands five seconds to the player; recipes are saved, chosen, renamed,
// exported, deleted and imported from the page.

#include "app/clip_options_panel.h"
#include "app/clip_preview_area.h"
#include "app/clip_recipe_bar.h"
#include "jobs/clip/clip_recipes.h"
#include "lists/video_list.h"
#include "support/test_support.h"
#include "tool/settings_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace yz;
using namespace yz::test;

namespace {

// The page's parts the preview works with, on their own.
struct Page {
    RunDir run;
    VideoList list{ListKind::Clip};
    QPushButton start{QStringLiteral("开始剪辑")};
    ClipOptionsPanel panel{&list, &start};
    ClipPreviewArea area{&list, &panel};

    Page() {
        area.resize(720, 320);
        area.show();
    }
    QCheckBox *box(int number) const {
        return panel.findChild<QCheckBox *>(QStringLiteral("选择框%1").arg(number));
    }
    QLineEdit *edit(int number) const {
        return panel.findChild<QLineEdit *>(QStringLiteral("编辑框%1").arg(number));
    }
    QString clip(const QString &name, double seconds, QSize size = QSize(320, 240)) const {
        const QString path = run.path() + u'/' + name;
        return makeClip(path, seconds, size) ? path : QString();
    }
};

QImage shownImage(const QLabel *label) {
    return label->pixmap().toImage();
}

} // namespace

class TestClipWorkbench : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first row is shown one second in; a ticked edit makes a new picture; choosing another
    // row shows that one; changes made in a burst make one picture.
    void previewFollowsOptionsRowAndMoment() {
        Page page;
        QSignalSpy shown(&page.area, &ClipPreviewArea::previewShown);
        const QString first = page.clip(QStringLiteral("first.mp4"), 3.0);
        const QString second = page.clip(QStringLiteral("second.mp4"), 2.0, QSize(160, 120));
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        page.list.appendVideo(first);
        QVERIFY(shown.wait(30000));
        QCOMPARE(page.area.currentSource(), first);
        QVERIFY2(page.area.lastPreview().problem.isEmpty(), qPrintable(page.area.lastPreview().problem));
        QCOMPARE(page.area.slider()->maximum(), 30);
        QCOMPARE(page.area.slider()->value(), 10);
        const QImage plain = shownImage(page.area.editedPicture());
        QVERIFY(!plain.isNull());
        QVERIFY(!shownImage(page.area.sourcePicture()).isNull());

        page.box(6)->click(); // 视频画面水平翻转
        QVERIFY(shown.wait(30000));
        QVERIFY(shownImage(page.area.editedPicture()) != plain);

        // A burst of changes within the settling time makes one picture, of the last options.
        const int before = page.area.shownCount();
        page.box(7)->click();
        page.box(15)->click();
        page.box(7)->click();
        QVERIFY(shown.wait(30000));
        QTest::qWait(ClipPreviewArea::kSettleMs * 3);
        QCOMPARE(page.area.shownCount(), before + 1);
        QVERIFY(page.area.lastPreview().line.contains(QStringLiteral("lutyuv")));
        QVERIFY(!page.area.lastPreview().line.contains(QStringLiteral("vflip")));

        page.area.slider()->setValue(25);
        QVERIFY(shown.wait(30000));
        QCOMPARE(page.area.lastPreview().at, 2.5);

        page.list.appendVideo(second);
        page.list.selectItem(1);
        QVERIFY(shown.wait(30000));
        QCOMPARE(page.area.currentSource(), second);
        QCOMPARE(page.area.slider()->maximum(), 20);
        QCOMPARE(page.area.lastPreview().at, 1.0);
    }

    // While pictures are made one after another, the window's event loop keeps answering.
    void windowAnswersWhilePreviewsAreMade() {
        Page page;
        const QString clip = page.clip(QStringLiteral("long.mp4"), 8.0, QSize(640, 360));
        QVERIFY(!clip.isEmpty());
        page.box(16)->click(); // the subtitle decodes every frame up to the moment
        page.edit(6)->setText(QStringLiteral("响应"));
        page.panel.setFontList({{QStringLiteral("Test(test)"), testFont(), true}});
        page.list.appendVideo(clip);
        page.area.slider()->setValue(70);

        QList<qint64> answers;
        QElapsedTimer clock;
        clock.start();
        int requests = 0;
        while (clock.elapsed() < 4000) {
            if (requests++ % 5 == 0)
                page.area.requestNow(); // a new picture every few answers, each ending the last
            QElapsedTimer ping;
            ping.start();
            bool answered = false;
            QTimer::singleShot(0, &page.area, [&] { answered = true; });
            while (!answered)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            answers.append(ping.elapsed());
            QTest::qWait(20);
        }
        std::sort(answers.begin(), answers.end());
        const qint64 median = answers.at(answers.size() / 2);
        QVERIFY2(median < 100, qPrintable(QString::number(median)));
        QVERIFY2(answers.last() < 1000, qPrintable(QString::number(answers.last())));
    }

    // A subtitle with an emoji and a character no font has: the picture is made with the text
    // drawn, and the note names that character as the run's start does.
    void subtitleCharacterNoFontHasIsNamed() {
        if (testFont().isEmpty())
            QSKIP("no font installed");
        Page page;
        QSignalSpy shown(&page.area, &ClipPreviewArea::previewShown);
        const QString clip = page.clip(QStringLiteral("emoji.mp4"), 2.0);
        page.box(16)->click();
        page.edit(6)->setText(QStringLiteral("新品🔥 \u0378"));
        page.panel.setFontList({{QStringLiteral("Test(test)"), testFont(), true}});
        page.list.appendVideo(clip);
        QVERIFY(shown.wait(30000));
        const ClipPreview preview = page.area.lastPreview();
        QVERIFY2(preview.problem.isEmpty(), qPrintable(preview.problem));
        QVERIFY(!page.area.editedPicture()->pixmap().isNull());
        QVERIFY(preview.subtitlePicture.isValid());
        const QString note = page.area.note()->text();
        // The emoji is named too where no colour emoji font is installed.
        QVERIFY2(note.startsWith(QStringLiteral("系统中没有能显示这些字符的字体：")) &&
                     note.contains(QStringLiteral("\u0378。")),
                 qPrintable(note));
        QVERIFY(page.area.note()->isVisibleTo(&page.area));
    }

    // A watermark that is not there: the area says so in the start check's words, and still
    // shows the source's frame.
    void failedGraphShowsItsReason() {
        Page page;
        QSignalSpy shown(&page.area, &ClipPreviewArea::previewShown);
        const QString clip = page.clip(QStringLiteral("clip.mp4"), 2.0);
        page.box(18)->click(); // 添加图片水印
        page.edit(8)->setText(page.run.path() + QStringLiteral("/missing.png"));
        page.list.appendVideo(clip);
        QVERIFY(shown.wait(30000));
        const QString note = page.area.note()->text();
        QVERIFY2(note.contains(QStringLiteral("水印图片")) && note.contains(QStringLiteral("不存在")),
                 qPrintable(note));
        QVERIFY(page.area.note()->isVisibleTo(&page.area));
        QVERIFY(page.area.editedPicture()->pixmap().isNull());
        QVERIFY(!page.area.editedPicture()->text().isEmpty());
        QVERIFY(!shownImage(page.area.sourcePicture()).isNull());
    }

    // Without "对比原视频" no source frame is made; ticking it makes one for the moment shown.
    void sourceFrameOnlyWhenCompared() {
        Page page;
        QSignalSpy shown(&page.area, &ClipPreviewArea::previewShown);
        page.area.compareBox()->setChecked(false);
        page.list.appendVideo(page.clip(QStringLiteral("clip.mp4"), 2.0));
        QVERIFY(shown.wait(30000));
        QVERIFY(!shownImage(page.area.editedPicture()).isNull());
        QVERIFY(page.area.lastPreview().original.isEmpty());

        page.area.compareBox()->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(!shownImage(page.area.sourcePicture()).isNull(), 30000);
        QVERIFY(!page.area.lastPreview().original.isEmpty());
    }

    // "试看 5 秒" makes five seconds from the moment, loops them in place of the picture and
    // hands them to the player; a desktop without a player is told so, not that it played.
    void trialGoesToThePlayer() {
        Page page;
        QList<QUrl> played;
        page.area.setUrlOpener([&](const QUrl &url) {
            played.append(url);
            return false;
        });
        QSignalSpy shown(&page.area, &ClipPreviewArea::previewShown);
        page.list.appendVideo(page.clip(QStringLiteral("clip.mp4"), 7.0, QSize(160, 120)));
        QVERIFY(shown.wait(30000));
        page.box(12)->click(); // 添加视频渐入效果
        page.area.trialButton()->click();
        QCOMPARE(page.area.trialButton()->text(), QStringLiteral("取消试看"));
        QTRY_COMPARE_WITH_TIMEOUT(played.size(), 1, 60000);
        QCOMPARE(page.area.trialButton()->text(), QStringLiteral("试看 5 秒"));
        const double seconds = mediaDuration(played.first().toLocalFile());
        QVERIFY2(qAbs(seconds - 5.0) < 0.15, qPrintable(QString::number(seconds)));
        QMovie *loop = page.area.trialLoop();
        QVERIFY(loop);
        QCOMPARE(loop->state(), QMovie::Running);
        QVERIFY2(loop->frameCount() >= 50, qPrintable(QString::number(loop->frameCount())));
        QCOMPARE(page.area.editedPicture()->movie(), loop);
        QVERIFY2(page.area.note()->text().contains(QStringLiteral("没有找到能播放视频的程序")),
                 qPrintable(page.area.note()->text()));
        // A changed option brings the still picture back.
        page.box(6)->click(); // 视频画面水平翻转
        QTRY_VERIFY_WITH_TIMEOUT(!page.area.trialLoop(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!shownImage(page.area.editedPicture()).isNull(), 30000);
    }

    // The recipe bar: save the page's options, change them, choose the recipe back; rename,
    // export, delete and import it again.
    void recipesFromThePage() {
        RunDir run;
        VideoList list(ListKind::Clip);
        QPushButton start;
        ClipOptionsPanel panel(&list, &start);
        ClipRecipeBar bar(&panel);
        QStringList names{QStringLiteral("横屏"), QStringLiteral("横屏 logo")};
        QString file = run.path() + QStringLiteral("/横屏.ini");
        QStringList told;
        ClipRecipeBar::Dialogs dialogs;
        dialogs.askName = [&](QWidget *, const QString &, const QString &, const QString &) {
            return names.takeFirst();
        };
        dialogs.confirm = [](QWidget *, const QString &, const QString &) { return true; };
        dialogs.tell = [&](QWidget *, const QString &, const QString &text) { told.append(text); };
        dialogs.chooseFile = [&](QWidget *, bool, const QString &, const QString &) { return file; };
        bar.setDialogs(dialogs);
        const auto box = [&](int n) {
            return panel.findChild<QCheckBox *>(QStringLiteral("选择框%1").arg(n));
        };
        const auto edit = [&](int n) {
            return panel.findChild<QLineEdit *>(QStringLiteral("编辑框%1").arg(n));
        };

        box(6)->click();
        box(22)->click();
        edit(17)->setText(QStringLiteral("1920"));
        bar.saveAs();
        QCOMPARE(bar.combo()->currentText(), QStringLiteral("横屏"));

        box(6)->click();
        box(7)->click();
        edit(17)->setText(QStringLiteral("640"));
        QVERIFY(bar.choose(QStringLiteral("横屏")));
        QVERIFY(box(6)->isChecked());
        QVERIFY(!box(7)->isChecked());
        QCOMPARE(edit(17)->text(), QStringLiteral("1920"));
        // The page's own options now are the recipe's.
        QCOMPARE(SettingsFile::standard().read(QStringLiteral("批量剪辑视频"), QStringLiteral("y17")),
                 QStringLiteral("1920"));

        bar.renameCurrent();
        QCOMPARE(clipRecipes::names(SettingsFile::standard()), QStringList{QStringLiteral("横屏 logo")});
        bar.exportCurrent();
        bar.deleteCurrent();
        QCOMPARE(bar.combo()->count(), 0);
        QVERIFY(bar.current().isEmpty());
        box(6)->click();
        bar.importFile();
        QCOMPARE(bar.current(), QStringLiteral("横屏 logo"));
        QVERIFY(box(6)->isChecked());
        QVERIFY(told.isEmpty());
    }

    // A recipe that cannot be deleted (the settings file is read-only) stays, and the user is
    // told why.
    void deleteThatCannotBeWrittenIsTold() {
        RunDir run;
        VideoList list(ListKind::Clip);
        QPushButton start;
        ClipOptionsPanel panel(&list, &start);
        ClipRecipeBar bar(&panel);
        QStringList told;
        ClipRecipeBar::Dialogs dialogs;
        dialogs.askName = [](QWidget *, const QString &, const QString &, const QString &) {
            return QStringLiteral("竖屏");
        };
        dialogs.confirm = [](QWidget *, const QString &, const QString &) { return true; };
        dialogs.tell = [&](QWidget *, const QString &, const QString &text) { told.append(text); };
        bar.setDialogs(dialogs);
        bar.saveAs();
        QCOMPARE(bar.current(), QStringLiteral("竖屏"));

        const QString file = SettingsFile::standard().path();
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        bar.deleteCurrent();
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QStringLiteral("无法写入设置文件")), qPrintable(told.first()));
        QCOMPARE(bar.current(), QStringLiteral("竖屏"));
        QCOMPARE(clipRecipes::names(SettingsFile::standard()), QStringList{QStringLiteral("竖屏")});
    }
};

QTEST_MAIN(TestClipWorkbench)
#include "test_clip_workbench.moc"
