// The window in English: every caption, button, group title, tab, menu entry and column
// title the user reads comes from the translation, none stays Chinese.

#include "app/clip_options_panel.h"
#include "app/clip_page.h"
#include "app/convert_page.h"
#include "app/language_menu.h"
#include "app/list_commands.h"
#include "app/list_controls.h"
#include "app/main_window.h"
#include "app/merge_page.h"
#include "lists/video_list.h"
#include "support/test_support.h"
#include "tool/language.h"
#include "tool/tool_runner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace yz;

namespace {

// True when any character belongs to the Han script, which is how untranslated Chinese is spotted.
bool hasChinese(const QString &text) {
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return text.contains(han);
}

// Answers every message box the window raises meanwhile with OK, keeping "title|text".
class MessageCatcher final : public QObject {
public:
    // Polls the top-level widgets every 20 ms; a modal box opened by a click would otherwise block
    // the test, so each visible one is recorded and closed with Ok, which hides it so it is
    // recorded once.
    MessageCatcher() {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box || !box->isVisible())
                    continue;
                messages << box->windowTitle() + u'|' + box->text();
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start();
    }
    QStringList messages;

private:
    QTimer m_timer;
};

// What a check needs on the page: the paths of the row's video, a file, a picture-less file.
struct Setup {
    MainWindow &window;
    QString clip;
    // Has content, so it exists, but fits no check that needs a folder, picture or sound.
    QString file; // a text file: no folder, no picture, no sound
    // A path that is never created.
    QString missing;
    // Looks the control up by its numbered object name on the clip options panel; the result is
    // null when no such control exists.
    QCheckBox *box(int number) const {
        return window.clipOptionsPanel()->findChild<QCheckBox *>(QStringLiteral("选择框%1").arg(number));
    }
    QLineEdit *edit(int number) const {
        return window.clipOptionsPanel()->findChild<QLineEdit *>(QStringLiteral("编辑框%1").arg(number));
    }
};
using Arrange = std::function<void(Setup &)>;

} // namespace

// Lets an Arrange callback be held in a QTest data column.
Q_DECLARE_METATYPE(Arrange)

class EnglishWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each test starts from a zero count of tool processes.
    void init() { toolProcesses::reset(); }
    // Puts Chinese back so later tests do not run with the English translation still installed.
    void cleanup() { installTranslations(*qApp, Language::Chinese); }

    void noChineseLeft() {
        test::RunDir dir;
        // Installed before the window is built, so every text the window sets at construction
        // comes through the translation.
        QVERIFY(installTranslations(*qApp, Language::English));
        MainWindow window;
        QStringList chinese;
        // Records the object's name with the offending text, so the failure message points to the
        // control.
        const auto check = [&](const QObject *o, const QString &text) {
            if (hasChinese(text))
                chinese << o->objectName() + QStringLiteral(": ") + text;
        };
        check(&window, window.windowTitle());
        for (const QLabel *l : window.findChildren<QLabel *>())
            check(l, l->text());
        for (const QAbstractButton *b : window.findChildren<QAbstractButton *>())
            check(b, b->text() + b->toolTip());
        for (const QGroupBox *g : window.findChildren<QGroupBox *>())
            check(g, g->title());
        for (const QLineEdit *e : window.findChildren<QLineEdit *>())
            check(e, e->placeholderText());
        for (const QMenu *m : window.findChildren<QMenu *>()) {
            // The language menu names each language in its own words.
            if (m == window.languageMenu())
                continue;
            for (const QAction *a : m->actions())
                check(m, a->text());
        }
        for (int i = 0; i < window.pages()->count(); ++i)
            check(window.pages(), window.pages()->tabText(i));
        // Column titles of the convert list, the first merge list and the clip list.
        for (VideoList *list : {window.convertList(), window.mergeFirstList(), window.clipList()}) {
            for (int c = 0; c < list->columnCount(); ++c)
                check(list, list->headerData(c, Qt::Horizontal).toString());
        }
        QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(u'\n')));
        // Also confirms that the English text really is in use, not merely that Chinese is absent.
        QCOMPARE(window.pages()->tabText(0), QStringLiteral("Convert videos"));
    }

    // A list's count agrees with its number in English; Chinese has one form.
    void countsAgree() {
        QVERIFY(installTranslations(*qApp, Language::English));
        QCOMPARE(countText(1), QStringLiteral("1 video"));
        // Zero takes the plural form in English, as 12 does; only 1 is singular.
        QCOMPARE(countText(0), QStringLiteral("0 videos"));
        QCOMPARE(countText(12), QStringLiteral("12 videos"));
        installTranslations(*qApp, Language::Chinese);
        QCOMPARE(countText(1), QStringLiteral("共 1 个视频"));
    }

    // Every check before a start answers in English: the title, the problem and what it names
    // (the path aside).
    void checksSpeakEnglish_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<Arrange>("arrange");
        const auto row = [](const char *name, int page, Arrange arrange) {
            QTest::newRow(name) << page << arrange;
        };
        // Fills the convert page so only the output folder can fail: one clip, the chosen-folder
        // option and the given folder text.
        const auto convertInto = [](Setup &s, const QString &folder) {
            s.window.convertList()->appendVideos({s.clip});
            s.window.convertPage()->chosenFolderRadio->setChecked(true);
            s.window.convertPage()->folderEdit->setText(folder);
        };
        // Nothing is arranged, so the empty-list check is the one that answers.
        row("convert: empty list", 0, [](Setup &) {});
        row("convert: output folder is a file", 0, [=](Setup &s) { convertInto(s, s.file); });
        row("convert: output folder under a file", 0, [=](Setup &s) { convertInto(s, s.file + "/out"); });
        row("merge: output folder is a file", 1, [](Setup &s) {
            // Both merge lists get the clip through their list commands; adding finishes
            // asynchronously, so each waits for addingFinished.
            for (int list : {1, 2}) {
                QSignalSpy added(s.window.listCommands(list), &ListCommands::addingFinished);
                s.window.listCommands(list)->addPaths({s.clip});
                QVERIFY(added.wait(30000));
            }
            s.window.mergePage()->folderEdit->setText(s.file);
        });
        // Wraps a clip-page step: adds the clip to list 3, waits for the adding to finish, then
        // runs the given step.
        const auto clip = [](std::function<void(Setup &)> more) -> Arrange {
            return [more](Setup &s) {
                QSignalSpy added(s.window.listCommands(3), &ListCommands::addingFinished);
                s.window.listCommands(3)->addPaths({s.clip});
                QVERIFY(added.wait(30000));
                more(s);
            };
        };
        row("clip: subtitle without text", 2, clip([](Setup &s) { s.box(16)->click(); }));
        row("clip: no watermark chosen", 2, clip([](Setup &s) { s.box(18)->click(); }));
        row("clip: no top picture chosen", 2, clip([](Setup &s) { s.box(24)->click(); }));
        row("clip: no audio chosen", 2, clip([](Setup &s) { s.box(17)->click(); }));
        row("clip: seconds that are no number", 2, clip([](Setup &s) {
                s.box(4)->click();
                s.edit(4)->setText("3s");
            }));
        row("clip: size that is no number", 2, clip([](Setup &s) {
                s.box(22)->click();
                s.edit(17)->setText("wide");
            }));
        row("clip: output folder is a file", 2, clip([](Setup &s) {
                s.box(6)->click();
                s.window.clipPage()->folderEdit->setText(s.file);
            }));
        row("clip: watermark missing", 2, clip([](Setup &s) {
                s.box(18)->click();
                s.edit(8)->setText(s.missing);
            }));
        row("clip: watermark no picture", 2, clip([](Setup &s) {
                s.box(18)->click();
                s.edit(8)->setText(s.file);
            }));
        row("clip: audio without sound", 2, clip([](Setup &s) {
                s.box(17)->click();
                s.edit(7)->setText(s.file);
            }));
        row("clip: top and bottom pictures missing", 2, clip([](Setup &s) {
                s.box(24)->click();
                s.edit(25)->setText(s.missing);
                s.edit(26)->setText(s.missing);
            }));
    }
    void checksSpeakEnglish() {
        QFETCH(int, page);
        QFETCH(Arrange, arrange);
        test::RunDir dir;
        QVERIFY(installTranslations(*qApp, Language::English));
        const QString clip = dir.path() + QStringLiteral("/clip.mp4");
        QVERIFY(test::makeClip(clip, 0.5));
        const QString file = dir.path() + QStringLiteral("/notes.txt");
        QVERIFY(test::writeFile(file, "no picture, no sound"));
        MainWindow window;
        // Closing the window at the end of the test is always allowed without asking.
        window.setCloseQuestion([] { return true; });
        Setup setup{window, clip, file, dir.path() + QStringLiteral("/gone.png")};
        arrange(setup);
        // A QVERIFY inside the arrange callback returns only from that callback, so a failure
        // there must be checked here before going on.
        if (QTest::currentTestFailed())
            return;
        window.showPage(page);
        QPushButton *start = page == 0   ? window.convertPage()->startButton
                             : page == 1 ? window.mergePage()->startButton
                                         : window.clipPage()->startButton;
        // The button must be enabled, or the click would raise no check at all.
        QVERIFY(start->isEnabled());
        MessageCatcher catcher;
        start->click();
        // Messages come from the catcher's timer, so the test waits for at least one.
        QTRY_VERIFY_WITH_TIMEOUT(!catcher.messages.isEmpty(), 30000);
        // Each message is taken by value, so the paths removed below leave the recorded messages
        // unchanged.
        for (QString message : std::as_const(catcher.messages)) {
            // The paths the message names are the user's own.
            for (const QString &path : {clip, file, setup.missing, dir.path()})
                message.remove(path);
            QVERIFY2(!hasChinese(message), qPrintable(message));
        }
        // Nothing started.
        QVERIFY(window.runningJobs().isEmpty());
    }
};

QTEST_MAIN(EnglishWindowTest)
#include "test_english_window.moc"
