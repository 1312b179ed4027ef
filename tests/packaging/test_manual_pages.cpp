// The manual pages of both programs, as man shows them: they render without a complaint from
// groff and name every option the program's --help names.

#include "support/test_support.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

using namespace yz::test;

namespace {

// Collects the distinct long options named in a text. The lookbehind rejects a match that follows
// a word character or another hyphen, so "--help" counts, but neither "x--help" nor the tail of
// "---x" does.
QSet<QString> optionsIn(const QString &text) {
    static const QRegularExpression optionName(QStringLiteral("(?<![\\w-])--[a-z][a-z0-9-]*"));
    QSet<QString> options;
    for (const QRegularExpressionMatch &m : optionName.globalMatch(text))
        options << m.captured();
    return options;
}

} // namespace

class TestManualPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pageSaysWhatHelpSays_data();
    void pageSaysWhatHelpSays();
};

// One row per program: the program's path and its gzipped page in MAN_DIR.
void TestManualPages::pageSaysWhatHelpSays_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("page");
    const QString pages = QStringLiteral(MAN_DIR);
    QTest::newRow("yanzhou") << QStringLiteral(YANZHOU_PATH) << pages + QStringLiteral("/yanzhou.1.gz");
    QTest::newRow("yanzhou-cli") << cliPath() << pages + QStringLiteral("/yanzhou-cli.1.gz");
}

void TestManualPages::pageSaysWhatHelpSays() {
    QFETCH(QString, program);
    QFETCH(QString, page);
    // The pages may not have been built, so a missing page skips the row rather than failing it.
    if (!QFileInfo::exists(page))
        QSKIP("no manual pages were made (help2man is not installed)");
    if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty())
        QSKIP("man is not installed");

    QProcess help;
    help.start(program, {QStringLiteral("--help")});
    QVERIFY(help.waitForFinished(60000));
    QCOMPARE(help.exitCode(), 0);
    const QSet<QString> helpOptions = optionsIn(QString::fromUtf8(help.readAllStandardOutput()));
    // Finding --version shows that the help output was actually parsed into options.
    QVERIFY(helpOptions.contains(QStringLiteral("--version")));

    // As lintian reads a page: every warning of groff shown, in a clean environment, 120
    // columns wide.
    QProcess man;
    // The environment starts empty rather than from the system, so only PATH, the locale and the
    // two MAN variables shape the rendering.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("MANROFFSEQ"), QString());
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("120"));
    man.setProcessEnvironment(env);
    man.start(QStringLiteral("man"),
              {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"),
               QStringLiteral("-l"), QStringLiteral("-Tutf8"), QStringLiteral("-Z"), page});
    QVERIFY(man.waitForFinished(60000));
    QCOMPARE(man.exitCode(), 0);
    // Any line that groff writes to standard error, even a warning, fails the row.
    QCOMPARE(QString::fromUtf8(man.readAllStandardError()), QString());

    // The page, rendered, with its formatting and hyphenation taken out.
    QProcess text;
    text.setProcessEnvironment(env);
    text.start(QStringLiteral("man"), {QStringLiteral("-l"), page});
    QVERIFY(text.waitForFinished(60000));
    QString shown = QString::fromUtf8(text.readAllStandardOutput());
    // Removes overstriking, where a character followed by a backspace marks bold or underline, so
    // "-\b-" becomes "-".
    shown.remove(QRegularExpression(QStringLiteral(".\\x08")));
    // Rendered hyphens and minus signs go back to ASCII '-', or an option such as "‐‐help" would
    // not match the pattern.
    shown.replace(QChar(0x2010), u'-').replace(QChar(0x2212), u'-');
    // Only options named in the help but missing from the page fail the row. Extra options on the
    // page are allowed.
    const QSet<QString> missing = helpOptions - optionsIn(shown);
    QVERIFY2(missing.isEmpty(), qPrintable(QStringList(missing.begin(), missing.end()).join(u' ')));
}

// Runs without a GUI application, since the test only starts processes and reads their output.
QTEST_GUILESS_MAIN(TestManualPages)
#include "test_manual_pages.moc"
