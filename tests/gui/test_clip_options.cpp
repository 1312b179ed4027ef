// The clip page's options: which inputs each edit enables, the rotation pair, when
// "开始剪辑" may be pressed, the file buttons, the font list, the colour, "文字颠倒", and the
// options coming back as they were after a restart.

#include "app/clip_options_panel.h"
#include "app/clip_page.h"
#include "app/colour_button.h"
#include "app/list_commands.h"
#include "app/main_window.h"
#include "lists/video_list.h"
#include "support/test_support.h"
#include "tool/settings_file.h"
#include "tool/tool_runner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>

using namespace yz;

namespace {

// Every key that the panel reads and writes lives in this one section of the standard settings
// file, and the stored and store helpers always go through it.
const QString kSection = QStringLiteral("批量剪辑视频");

QString stored(const QString &key) {
    // The "<missing>" fallback tells a key that was never written apart from one written as empty.
    // For example, y26 reads back as an empty string only because the panel wrote it.
    return SettingsFile::standard().read(kSection, key, QStringLiteral("<missing>"));
}

void store(const QString &key, const QString &value) {
    // QVERIFY inside a void helper returns from the helper only. A failed write marks the test as
    // failed, but the calling test keeps running with the old value in place.
    QVERIFY(SettingsFile::standard().write(kSection, key, value));
}

// A panel on its own, with the clip list and start button it decides for.
struct Fixture {
    // Members are built in declaration order, so the list and the start button exist before the
    // panel takes their addresses. They are destroyed in reverse order, so the panel goes first.
    VideoList list{ListKind::Clip};
    QPushButton start{QStringLiteral("开始剪辑")};
    ClipOptionsPanel panel{&list, &start};

    // A missing control is logged by name and comes back as null. Callers that dereference the
    // result directly fail after the warning, which puts the name in the log.
    template <typename T> T *find(const QString &name) const {
        T *found = panel.findChild<T *>(name);
        if (!found)
            qWarning("no control %s", qPrintable(name));
        return found;
    }
    // Controls are found by form name, so box(8) looks up "选择框8". The edit and combo helpers
    // follow the same pattern with their own prefixes.
    QCheckBox *box(int number) const { return find<QCheckBox>(QStringLiteral("选择框%1").arg(number)); }
    QLineEdit *edit(int number) const { return find<QLineEdit>(QStringLiteral("编辑框%1").arg(number)); }
    QComboBox *combo(int number) const { return find<QComboBox>(QStringLiteral("组合框%1").arg(number)); }
};

// What every named option control shows, by form name.
QMap<QString, QString> snapshot(const QWidget *root) {
    // Keyed by object name, so two controls with the same name would fold into one entry.
    // Checkboxes are shown as "checked" or "-", and colour buttons as their numeric value.
    QMap<QString, QString> shown;
    for (const QWidget *w : root->findChildren<QWidget *>()) {
        const QString name = w->objectName();
        // qobject_cast yields null for widgets of another type, so each branch runs only for its
        // own kind and name prefix. A ColourButton is taken whatever its name.
        if (auto *box = qobject_cast<const QCheckBox *>(w); box && name.startsWith(QStringLiteral("选择框")))
            shown.insert(name, box->isChecked() ? QStringLiteral("checked") : QStringLiteral("-"));
        else if (auto *edit = qobject_cast<const QLineEdit *>(w);
                 edit && name.startsWith(QStringLiteral("编辑框")))
            shown.insert(name, edit->text());
        else if (auto *combo = qobject_cast<const QComboBox *>(w);
                 combo && name.startsWith(QStringLiteral("组合框")))
            shown.insert(name, combo->currentText());
        else if (auto *colour = qobject_cast<const ColourButton *>(w))
            shown.insert(name, QString::number(colour->value()));
    }
    return shown;
}

} // namespace

class ClipOptionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row, so tool processes left by one case do
    // not leak into the next.
    void init() { toolProcesses::reset(); }

    void checkBoxEnablesItsInputs_data();
    void checkBoxEnablesItsInputs();
    void labelsBesideInputs_data();
    void labelsBesideInputs();
    void rotationsExcludeEachOther();
    void startNeedsRowsAndAnEdit();
    void loadingFollowsTheStoredValues();
    void savedFontSurvivesAnEmptyList();
    void fileButtons();
    void colourAndReversal();
    void optionsComeBackAfterRestart();
};

void ClipOptionsTest::checkBoxEnablesItsInputs_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("inputs");

    const auto row = [](int box, const char *caption, const QStringList &inputs = {}) {
        // Rows are named by box number, for example "16". Rows given no inputs expect that
        // clicking the box enables nothing.
        QTest::addRow("%d", box) << box << QString::fromUtf8(caption) << inputs;
    };
    row(4, "片头减时：", {"编辑框4"});
    row(5, "片尾减时：", {"编辑框5"});
    row(20, "帧速率：", {"编辑框12"});
    row(14, "视频锐化(某种程度上提高清晰度)");
    row(15, "视频去色");
    row(10, "去除视频声音");
    row(11, "添加闪烁光晕效果");
    row(6, "视频画面水平翻转");
    row(7, "视频画面垂直翻转");
    row(8, "视频画面顺时针旋转90度");
    row(9, "视频画面逆时针旋转90度");
    row(12, "添加视频渐入效果");
    row(13, "添加视频色彩变幻效果");
    row(19, "添加光晕效果");
    // The subtitle box is the widest case: nine inputs, including the "超级按钮40" reverse button and
    // the "颜色选择器1" colour picker, follow this one box.
    row(16, "添加滚动字幕：",
        {"编辑框6", "超级按钮40", "组合框1", "组合框2", "颜色选择器1", "组合框3", "组合框4", "编辑框11",
         "组合框5"});
    row(17, "合并音频文件：", {"编辑框7", "超级按钮38"});
    row(21, "去除视频水印，左距：", {"编辑框13", "编辑框14", "编辑框15", "编辑框16"});
    row(18, "添加图片水印：", {"编辑框8", "超级按钮39", "编辑框9", "编辑框10"});
    row(22, "修改视频尺寸，宽度：", {"编辑框17", "编辑框18", "组合框6"});
    row(23, "虚化边框背景，将原视频缩小到：", {"组合框8"});
    row(24, "添加上下图片水印：", {"编辑框25", "超级按钮52", "超级按钮53", "编辑框26"});
}

void ClipOptionsTest::labelsBesideInputs_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    const auto row = [](const char *input, const char *before, const char *after) {
        QTest::newRow(input) << QString::fromUtf8(input) << QString::fromUtf8(before)
                             << QString::fromUtf8(after);
    };
    // An empty "before" passes both when the input is first in its row and when the item before it
    // is not a QLabel, because labelAt gives an empty string in both cases.
    row("编辑框4", "", "秒");
    row("编辑框12", "", "帧/秒");
    row("编辑框9", "左距：", "");
    row("编辑框10", "顶距：", "");
    row("编辑框14", "顶距：", "");
    row("编辑框16", "高度：", "");
    row("编辑框18", " × 高度：", "");
}

// The caption before an input in its row of the page (empty: none) and the unit after it.
void ClipOptionsTest::labelsBesideInputs() {
    QFETCH(QString, input);
    QFETCH(QString, before);
    QFETCH(QString, after);
    test::RunDir dir;
    Fixture f;
    QLineEdit *edit = f.find<QLineEdit>(input);
    QVERIFY(edit);
    const auto labelAt = [](QLayout *line, int index) {
        // When the edit opens its row, index - 1 is -1; the range check turns that into "no label"
        // without asking the layout.
        QLayoutItem *item = index >= 0 && index < line->count() ? line->itemAt(index) : nullptr;
        auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
        return label ? label->text() : QString();
    };
    bool found = false;
    // Every layout in the panel is tried, and indexOf returns -1 for layouts that do not hold the
    // edit directly. Only the row that holds it is checked.
    for (QLayout *line : f.panel.findChildren<QLayout *>()) {
        const int at = line->indexOf(edit);
        if (at < 0)
            continue;
        found = true;
        QCOMPARE(labelAt(line, at - 1), before);
        // An empty "after" skips the check, so these rows say nothing about what follows the
        // input.
        if (!after.isEmpty())
            QCOMPARE(labelAt(line, at + 1), after);
    }
    // Fails when the edit sits in no layout at all, which would otherwise pass unchecked.
    QVERIFY(found);
}

void ClipOptionsTest::checkBoxEnablesItsInputs() {
    QFETCH(int, box);
    QFETCH(QString, caption);
    QFETCH(QStringList, inputs);
    test::RunDir dir;
    Fixture f;
    // The count pins the page to 22 checkboxes. A new box breaks this before its rows could be
    // missing from the data.
    QCOMPARE(f.panel.findChildren<QCheckBox *>().size(), 22); // the 21 edits and "一次完成全部剪辑"
    QCheckBox *check = f.box(box);
    QVERIFY(check);
    QCOMPARE(check->text(), caption);

    // Every input of the page, each of which must follow only its own box.
    QStringList all;
    // The page's inputs are collected by name prefix, plus the single colour picker, so a new
    // input must be covered by some row or the total of 30 fails.
    for (const QWidget *w : f.panel.findChildren<QWidget *>()) {
        const QString name = w->objectName();
        if (name.startsWith(QStringLiteral("编辑框")) || name.startsWith(QStringLiteral("组合框")) ||
            name.startsWith(QStringLiteral("超级按钮")) || name == QStringLiteral("颜色选择器1"))
            all << name;
    }
    QCOMPARE(all.size(), 30);
    // Both lists are sorted, so the comparison does not depend on the order in which findChildren
    // returns widgets.
    const auto enabledInputs = [&] {
        QStringList on;
        for (const QString &name : std::as_const(all)) {
            if (f.panel.findChild<QWidget *>(name)->isEnabled())
                on << name;
        }
        on.sort();
        return on;
    };
    // A fresh RunDir has no stored keys, so every box starts unchecked and every input starts
    // disabled.
    QVERIFY(enabledInputs().isEmpty());
    check->click();
    inputs.sort();
    QCOMPARE(enabledInputs(), inputs);
    // Each box saves its state at once as "x" plus its number, for example "x20" = "y". Unchecking
    // writes "n", not an empty value.
    QCOMPARE(stored(QStringLiteral("x%1").arg(box)), QStringLiteral("y"));
    check->click();
    QVERIFY(enabledInputs().isEmpty());
    QCOMPARE(stored(QStringLiteral("x%1").arg(box)), QStringLiteral("n"));
}

// Checking clockwise while anticlockwise is on clears anticlockwise and saves that as well. The
// reverse is checked next.
void ClipOptionsTest::rotationsExcludeEachOther() {
    test::RunDir dir;
    Fixture f;
    QCheckBox *clockwise = f.box(8);
    QCheckBox *anticlockwise = f.box(9);
    anticlockwise->click();
    clockwise->click();
    QVERIFY(clockwise->isChecked());
    QVERIFY(!anticlockwise->isChecked());
    QCOMPARE(stored(QStringLiteral("x9")), QStringLiteral("n"));
    anticlockwise->click();
    QVERIFY(!clockwise->isChecked());
    // Unchecking one leaves the other alone.
    anticlockwise->click();
    QVERIFY(!clockwise->isChecked());
    QVERIFY(!anticlockwise->isChecked());
}

void ClipOptionsTest::startNeedsRowsAndAnEdit() {
    test::RunDir dir;
    Fixture f;
    QVERIFY(!f.start.isEnabled());
    f.box(15)->click();
    QVERIFY(!f.start.isEnabled()); // no rows yet
    f.list.appendVideo(QStringLiteral("/v/a.mp4"), QStringLiteral("00:00:01"));
    // The refresh is called explicitly after appendVideo, so this part does not depend on the list
    // itself telling the panel about new rows.
    f.panel.refreshClipOptions();
    QVERIFY(f.start.isEnabled());

    // While a run owns the button (its stop button, or disabled while stopping) no change of
    // the options or the list touches it; once the run is over the rule applies again.
    bool running = true;
    // The predicate captures running by reference, so later assignments change what the panel sees
    // without calling setRunOwnsStart again.
    f.panel.setRunOwnsStart([&] { return running; });
    f.box(15)->click(); // no edit chosen
    f.list.clearAll();
    f.panel.refreshClipOptions();
    QVERIFY(f.start.isEnabled());
    // Stands in for the run disabling its own button while it stops; the refreshes that follow
    // must leave that alone.
    f.start.setEnabled(false); // stopping
    f.box(15)->click();
    f.list.appendVideo(QStringLiteral("/v/a.mp4"), QStringLiteral("00:00:01"));
    f.panel.refreshClipOptions();
    QVERIFY(!f.start.isEnabled());
    // At this point box 15 is checked (off, then on again) and one row exists, so once the run no
    // longer owns the button the refresh enables it.
    running = false;
    f.panel.refreshClipOptions();
    QVERIFY(f.start.isEnabled());
    // No explicit refresh: a box click recomputes the start button by itself. With box 15 off no
    // edit is chosen, so the button goes off.
    f.box(15)->click();
    QVERIFY(!f.start.isEnabled());

    // "一次完成全部剪辑" says how the edits run; it is no edit of its own. It is kept as x25.
    QCheckBox *onePass = f.box(25);
    QCOMPARE(onePass->text(), QStringLiteral("一次完成全部剪辑"));
    QVERIFY(!onePass->isChecked());
    // With a row present and only this box ticked, start stays off, which shows that onePass is
    // not counted as an edit.
    onePass->click();
    QVERIFY(!f.start.isEnabled());
    QCOMPARE(stored(QStringLiteral("x25")), QStringLiteral("y"));
    QVERIFY(f.panel.options().onePass);
}

void ClipOptionsTest::loadingFollowsTheStoredValues() {
    test::RunDir dir;
    // An upper-case "Y" loads as unchecked, so only the exact "y" counts as on.
    store(QStringLiteral("x6"), QStringLiteral("Y"));
    store(QStringLiteral("x7"), QStringLiteral("y"));
    store(QStringLiteral("z5"), QStringLiteral("1"));
    store(QStringLiteral("z4"), QStringLiteral("0"));
    store(QStringLiteral("z2"), QStringLiteral("33"));
    store(QStringLiteral("z3"), QStringLiteral("sideways"));
    // "6" is matched against the start of each entry, and the first entry that begins with it
    // wins.
    store(QStringLiteral("z8"), QStringLiteral("6")); // 65% comes before 60%
    store(QStringLiteral("ys"), QStringLiteral("255"));
    store(QStringLiteral("y6"), QStringLiteral("欢迎"));
    Fixture f;
    // "sideways" begins no entry, so the index set here survives the load and is then written back
    // as "向右".
    f.combo(3)->setCurrentIndex(1); // a value no entry begins with leaves the choice alone
    f.panel.loadClipOptions();

    QVERIFY(!f.box(6)->isChecked());
    QVERIFY(f.box(7)->isChecked());
    QCOMPARE(f.combo(5)->currentText(), QStringLiteral("1"));
    QCOMPARE(f.combo(4)->currentText(), QStringLiteral("0"));
    QCOMPARE(f.combo(2)->currentText(), QStringLiteral("33"));
    QCOMPARE(f.combo(3)->currentText(), QStringLiteral("向右"));
    QCOMPARE(f.combo(8)->currentText(), QStringLiteral("65%"));
    QCOMPARE(f.panel.colourButton()->value(), quint32(255));
    QCOMPARE(f.edit(6)->text(), QStringLiteral("欢迎"));
    // No y17 key was stored, so the width edit takes its default of 1280.
    QCOMPARE(f.edit(17)->text(), QStringLiteral("1280")); // missing: the default
    QVERIFY(f.edit(4)->isEnabled() == false);
    // The closing refresh wrote every key back.
    QCOMPARE(stored(QStringLiteral("x6")), QStringLiteral("n"));
    QCOMPARE(stored(QStringLiteral("z3")), QStringLiteral("向右"));
    // y26 now exists as an empty value rather than "<missing>", because the load's closing refresh
    // writes every key.
    QCOMPARE(stored(QStringLiteral("y26")), QString());
    // With no stored font the default "黑体" is written, even though no font list has been filled.
    QCOMPARE(stored(QStringLiteral("z1")), QStringLiteral("黑体"));

    const ClipOptions options = f.panel.options();
    QVERIFY(options.vflip && !options.hflip);
    QCOMPARE(options.speed, QStringLiteral("1"));
    QCOMPARE(options.fontSize, QStringLiteral("33"));
    QCOMPARE(options.colour, quint32(255));
    QVERIFY(options.fontEntry.isEmpty() && options.fontFile.isEmpty()); // no font list yet
}

void ClipOptionsTest::savedFontSurvivesAnEmptyList() {
    test::RunDir dir;
    store(QStringLiteral("z1"), QStringLiteral("DejaVu"));
    Fixture f;
    f.panel.loadClipOptions();
    // Saved while the list is still being read: the font stays.
    QCOMPARE(stored(QStringLiteral("z1")), QStringLiteral("DejaVu"));
    QVERIFY(!f.panel.fontNotice()->isHidden());

    const QList<FontEntry> fonts = {{QStringLiteral("Arial(arial)"), QStringLiteral("/f/arial.ttf")},
                                    {QStringLiteral("dejavu sans(djv)"), QStringLiteral("/f/djv.ttf")}};
    // The callable supplies the entries. QTRY_VERIFY polls because filling the list may finish
    // later, through the event loop.
    f.panel.fillFontList([fonts] { return fonts; });
    QTRY_VERIFY(f.panel.fontListFilled());
    QCOMPARE(f.panel.fontCombo()->count(), 2);
    // The stored "DejaVu" selects "dejavu sans(djv)", an entry that differs in case and length,
    // and not the first entry.
    QCOMPARE(f.panel.fontCombo()->currentText(), QStringLiteral("dejavu sans(djv)"));
    QVERIFY(f.panel.fontNotice()->isHidden());
    QCOMPARE(f.panel.options().fontFile, QStringLiteral("/f/djv.ttf"));
    f.panel.saveClipOptions();
    // After a save, z1 holds the full entry text, not the name it was loaded from.
    QCOMPARE(stored(QStringLiteral("z1")), QStringLiteral("dejavu sans(djv)"));

    // A font the list does not have: the first entry.
    store(QStringLiteral("z1"), QStringLiteral("黑体"));
    f.panel.loadClipOptions();
    // setFontList fills the list at once, so the index can be read without polling.
    f.panel.setFontList(fonts);
    QCOMPARE(f.panel.fontCombo()->currentIndex(), 0);

    // No fonts at all: said on the page, and the saved font is kept.
    store(QStringLiteral("z1"), QStringLiteral("DejaVu"));
    // A second panel on the same RunDir reads the z1 just stored, while f still exists.
    Fixture g;
    g.panel.loadClipOptions();
    g.panel.setFontList({});
    QVERIFY(!g.panel.fontNotice()->isHidden());
    QVERIFY(g.panel.fontNotice()->text().contains(QStringLiteral("没有")));
    g.panel.saveClipOptions();
    QCOMPARE(stored(QStringLiteral("z1")), QStringLiteral("DejaVu"));
    QVERIFY(g.panel.options().fontFile.isEmpty());
}

void ClipOptionsTest::fileButtons() {
    test::RunDir dir;
    Fixture f;
    struct Call {
        QString filter;
        QString folder;
    };
    QList<Call> calls;
    QString answer;
    // The picker replaces the file dialog. It records the filter and start folder of each call and
    // returns answer, where an empty answer stands for Cancel.
    f.panel.setFilePicker([&](QWidget *, const QString &, const QString &filter, const QString &folder) {
        calls.append({filter, folder});
        return answer;
    });
    const auto press = [&](const QString &button, const QString &chosen) {
        answer = chosen;
        f.find<QPushButton>(button)->click();
        // takeLast empties calls for the next press. A button that never opened the picker yields
        // an empty Call, which the comparisons then expose.
        return calls.isEmpty() ? Call{} : calls.takeLast();
    };
    // These boxes enable the file buttons; clicking a disabled QPushButton emits nothing, so the
    // picker would never be called.
    for (int box : {17, 18, 24})
        f.box(box)->click();
    const QString image = ClipOptionsPanel::imageFilter();
    QCOMPARE(image, QStringLiteral("图片文件|*.jpg;*.gif;*.png;*.jpeg"));
    // dialogFilter turns the "name|*.a;*.b" form into Qt's "name (*.a *.b)", swapping semicolons
    // for spaces.
    QCOMPARE(ClipOptionsPanel::dialogFilter(image), QStringLiteral("图片文件 (*.jpg *.gif *.png *.jpeg)"));

    // Confirmed: the box takes the path and everything is saved.
    Call call = press(QStringLiteral("超级按钮39"), QStringLiteral("/pics/w.png"));
    QCOMPARE(call.filter, image);
    QCOMPARE(f.edit(8)->text(), QStringLiteral("/pics/w.png"));
    QCOMPARE(stored(QStringLiteral("y8")), QStringLiteral("/pics/w.png"));

    // The image buttons share one dialog folder; the audio dialog has its own.
    call = press(QStringLiteral("超级按钮52"), QString());
    // The folder comes from the picture chosen through 超级按钮39, "/pics/w.png", with its trailing
    // slash kept, even though this button belongs to a different edit.
    QCOMPARE(call.folder, QStringLiteral("/pics/"));
    QVERIFY(f.edit(25)->text().isEmpty());
    call = press(QStringLiteral("超级按钮38"), QStringLiteral("/music/a.mp3"));
    QCOMPARE(call.filter, QStringLiteral("音频文件|*.mp3;*.wav"));
    // No audio file has been chosen yet, so the audio dialog gets no start folder.
    QVERIFY(call.folder.isEmpty());
    QCOMPARE(f.edit(7)->text(), QStringLiteral("/music/a.mp3"));

    // A filled box opens its dialog at its own folder.
    f.edit(26)->setText(QStringLiteral("/other/b.png"));
    call = press(QStringLiteral("超级按钮53"), QStringLiteral("/other/c.png"));
    QCOMPARE(call.folder, QStringLiteral("/other/"));
    QCOMPARE(f.edit(26)->text(), QStringLiteral("/other/c.png"));

    // Cancelled: the box stays and all keys are still written.
    f.edit(9)->setText(QStringLiteral("77"));
    call = press(QStringLiteral("超级按钮39"), QString());
    // The cancelled pick returns an empty string, so edit 8 keeps its path, yet y9 typed by hand
    // and y26 are saved anyway.
    QCOMPARE(call.folder, QStringLiteral("/pics/"));
    QCOMPARE(f.edit(8)->text(), QStringLiteral("/pics/w.png"));
    QCOMPARE(stored(QStringLiteral("y9")), QStringLiteral("77"));
    QCOMPARE(stored(QStringLiteral("y26")), QStringLiteral("/other/c.png"));
}

void ClipOptionsTest::colourAndReversal() {
    test::RunDir dir;
    Fixture f;
    f.box(16)->click();
    ColourButton *colour = f.panel.colourButton();
    // Byte order runs from low to high as red, green, blue: 65535 is red 255 and green 255, so
    // yellow. Likewise QColor(5, 160, 0) packs to 0x00A005.
    QCOMPARE(colour->value(), quint32(65535));
    QCOMPARE(ColourButton::colourOf(65535), QColor(255, 255, 0));
    QColor offered;
    std::optional<QColor> answer = QColor(5, 160, 0);
    colour->setColourPicker([&](QWidget *, const QColor &initial) {
        offered = initial;
        return answer;
    });
    colour->click();
    QCOMPARE(offered, QColor(255, 255, 0));
    QCOMPARE(colour->value(), quint32(0x00A005));
    // An empty optional stands for a cancelled colour dialog, which must leave the value as it
    // was.
    answer.reset();
    colour->click();
    QCOMPARE(colour->value(), quint32(0x00A005));
    f.panel.saveClipOptions();
    QCOMPARE(stored(QStringLiteral("ys")), QString::number(0x00A005));

    // "文字颠倒" reverses by whole characters and saves nothing by itself.
    QLineEdit *text = f.panel.subtitleTextEdit();
    // The emoji takes two UTF-16 code units. Reversing unit by unit would split the pair, so the
    // expected text keeps it whole.
    const QString typed = QStringLiteral("滚动😀字幕");
    text->setText(typed);
    auto *reverse = f.find<QPushButton>(QStringLiteral("超级按钮40"));
    reverse->click();
    QCOMPARE(text->text(), QStringLiteral("幕字😀动滚"));
    // The earlier saveClipOptions call wrote y6 empty. It still reads empty, so the reversal wrote
    // nothing.
    QCOMPARE(stored(QStringLiteral("y6")), QString());
    reverse->click();
    QCOMPARE(text->text(), typed);
    text->clear();
    reverse->click();
    QVERIFY(text->text().isEmpty());
}

void ClipOptionsTest::optionsComeBackAfterRestart() {
    test::RunDir dir;
    QMap<QString, QString> defaults;
    QMap<QString, QString> left;
    {
        // The block destroys this window before a second one is built, so the later checks see
        // only what was stored.
        MainWindow window;
        ClipOptionsPanel *panel = window.clipOptionsPanel();
        QVERIFY(panel);
        QVERIFY(window.clipPage()->optionsArea->isAncestorOf(panel));
        QTRY_VERIFY(panel->fontListFilled());
        // With fewer than two fonts, picking the last entry could match the default and the
        // differs-from-default check below would mean nothing.
        QVERIFY2(panel->fontCombo()->count() > 1, "the system lists fewer than two fonts");
        defaults = snapshot(panel);
        QCOMPARE(defaults.size(), 47); // one control per settings key

        // Every control away from its default.
        for (QCheckBox *box : panel->findChildren<QCheckBox *>())
            box->setChecked(true);
        int n = 0;
        for (QLineEdit *edit : panel->findChildren<QLineEdit *>()) {
            if (edit->objectName().startsWith(QStringLiteral("编辑框")))
                edit->setText(QStringLiteral("值%1").arg(++n));
        }
        // The font size is set by text and left out of the last-index loop that follows.
        panel->fontSizeCombo()->setCurrentText(QStringLiteral("33"));
        for (QComboBox *combo : panel->findChildren<QComboBox *>()) {
            if (combo != panel->fontSizeCombo())
                combo->setCurrentIndex(combo->count() - 1);
        }
        panel->colourButton()->setValue(0x123456);
        left = snapshot(panel);
        // Each control must differ from its default; otherwise a restart that lost it would still
        // compare equal.
        for (auto it = left.cbegin(); it != left.cend(); ++it)
            QVERIFY2(defaults.value(it.key()) != it.value(), qPrintable(it.key()));
    }
    MainWindow window;
    ClipOptionsPanel *panel = window.clipOptionsPanel();
    QTRY_VERIFY(panel->fontListFilled());
    QCOMPARE(snapshot(panel), left);

    // Options are on but the list is empty; a row added through the page enables the start.
    QPushButton *start = window.clipPage()->startButton;
    // Every box was ticked, so only the empty list keeps start off.
    QVERIFY(!start->isEnabled());
    const QString clip = dir.path() + QStringLiteral("/a.mp4");
    QVERIFY(test::makeClip(clip));
    // Adding rows through the page may finish later, so the start button is polled rather than
    // read once.
    window.listCommands(3)->addPaths({clip});
    QTRY_VERIFY(start->isEnabled());
}

// QTEST_MAIN builds the application object the widgets need and runs every private slot as a test.
QTEST_MAIN(ClipOptionsTest)
#include "test_clip_options.moc"
