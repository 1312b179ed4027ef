// The window in English: every caption, button, group title, tab, menu entry and column
// title the user reads comes from the translation, none stays Chinese.

#include "app/language_menu.h"
#include "app/main_window.h"
#include "lists/video_list.h"
#include "support/test_support.h"
#include "tool/language.h"
#include "tool/tool_runner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

using namespace yz;

namespace {

bool hasChinese(const QString &text) {
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return text.contains(han);
}

} // namespace

class EnglishWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { toolProcesses::reset(); }
    void cleanup() { installTranslations(*qApp, Language::Chinese); }

    void noChineseLeft() {
        test::RunDir dir;
        QVERIFY(installTranslations(*qApp, Language::English));
        MainWindow window;
        QStringList chinese;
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
        for (VideoList *list : {window.convertList(), window.mergeFirstList(), window.clipList()}) {
            for (int c = 0; c < list->columnCount(); ++c)
                check(list, list->headerData(c, Qt::Horizontal).toString());
        }
        QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(u'\n')));
        QCOMPARE(window.pages()->tabText(0), QStringLiteral("Convert videos"));
    }
};

QTEST_MAIN(EnglishWindowTest)
#include "test_english_window.moc"
