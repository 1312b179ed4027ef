// The shell completions of yanzhou-cli, asked the way a user's Tab asks them in bash, zsh and
// fish: each command offers exactly the options its --help names and its parser takes, and
// --recipe offers the recipes saved in the settings file of the run directory the program
// would use.

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace yz::test;

namespace {

const QString kCompletions = QStringLiteral(COMPLETIONS_DIR);

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &args, const QProcessEnvironment &env,
        const QString &folder = QString()) {
    QProcess p;
    p.setProcessEnvironment(env);
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(program, args);
    p.closeWriteChannel();
    Run r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Runs yanzhou-cli once per argument list, all at once; the runs in the order of the lists.
QList<Run> runCliAll(const QList<QStringList> &argumentLists, const QProcessEnvironment &env) {
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QStringList &arguments : argumentLists) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->setProcessEnvironment(env);
        processes.back()->start(cliPath(), arguments);
        processes.back()->closeWriteChannel();
    }
    QList<Run> runs;
    for (const std::unique_ptr<QProcess> &p : processes) {
        Run r;
        if (p->waitForFinished(60000)) {
            r.exitCode = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
            r.err = QString::fromUtf8(p->readAllStandardError());
        } else {
            p->kill();
            p->waitForFinished();
        }
        runs << r;
    }
    return runs;
}

// What a shell offers at the end of `line` (its last word is the one being completed).
QStringList offered(const QString &shell, const QString &line, const QProcessEnvironment &env,
                    const QString &folder) {
    Run r;
    if (shell == QLatin1String("bash")) {
        // The function that "complete" names for yanzhou-cli, called as bash calls it.
        const QString script = QStringLiteral(
            "source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMP_LINE=\"$*\";"
            " COMP_POINT=${#COMP_LINE}; spec=$(complete -p yanzhou-cli) || exit 3;"
            " function=${spec#* -F }; function=${function%% *};"
            " \"$function\" yanzhou-cli \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\";"
            " printf '%s\\n' \"${COMPREPLY[@]}\"");
        // Bash splits a word at "=" as well: "--format=mkv" reaches it as "--format", "=", "mkv".
        QStringList words;
        for (const QString &word : line.split(u' ')) {
            const QStringList parts = word.split(u'=');
            for (qsizetype i = 0; i < parts.size(); ++i) {
                if (i > 0)
                    words << QStringLiteral("=");
                if (i == 0 || !parts.at(i).isEmpty() || i == parts.size() - 1)
                    words << parts.at(i);
            }
        }
        r = run(QStringLiteral("bash"),
                QStringList{QStringLiteral("--norc"), QStringLiteral("--noprofile"), QStringLiteral("-c"),
                            script, QStringLiteral("bash"),
                            kCompletions + QStringLiteral("/bash/yanzhou-cli")} +
                    words,
                env, folder);
    } else if (shell == QLatin1String("zsh")) {
        r = run(QStringLiteral("zsh"),
                {QStringLiteral(ZSH_COMPLETE_SCRIPT), kCompletions + QStringLiteral("/zsh"), line}, env,
                folder);
    } else {
        r = run(QStringLiteral("fish"),
                {QStringLiteral("--no-config"), QStringLiteral("-c"),
                 QStringLiteral("source $argv[1]; complete -C $argv[2]"),
                 kCompletions + QStringLiteral("/fish/yanzhou-cli.fish"), line},
                env, folder);
    }
    if (r.exitCode != 0)
        qWarning("%s: exit %d: %s", qPrintable(shell), r.exitCode, qPrintable(r.err));
    QStringList candidates;
    for (const QString &entry : r.out.split(u'\n', Qt::SkipEmptyParts))
        candidates << entry.section(u'\t', 0, 0); // fish adds a tab and a description
    candidates.removeDuplicates();
    candidates.sort();
    return candidates;
}

QSet<QString> toSet(const QStringList &list) {
    return QSet<QString>(list.begin(), list.end());
}

QStringList sorted(QSet<QString> set) {
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

} // namespace

class TestShellCompletions : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    QHash<QString, QStringList> m_options; ///< by command ("" before one): what the program takes

private Q_SLOTS:
    void initTestCase();
    void optionsAreTheProgramsOwn_data();
    void optionsAreTheProgramsOwn();
    void recipesFromTheSettingsFile_data();
    void recipesFromTheSettingsFile();
};

// Every option --help names, sorted out by asking the program's parser which command takes
// it: an unknown one is a usage error that says so.
void TestShellCompletions::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("YANZHOU_RUN_DIR"), m_dir.filePath(QStringLiteral("run")));
    const Run help = run(cliPath(), {QStringLiteral("--help")}, m_env);
    QCOMPARE(help.exitCode, 0);
    static const QRegularExpression optionName(QStringLiteral("(?<![\\w-])--[a-z][a-z0-9-]*"));
    QSet<QString> named;
    for (const QRegularExpressionMatch &m : optionName.globalMatch(help.out))
        named << m.captured();
    named.remove(QStringLiteral("--array")); // Slurm's, which the help names as the source of a task
    QVERIFY2(named.size() > 40, qPrintable(sorted(named).join(u' ')));

    const QStringList options = sorted(named);
    for (const QString &command : {QString(), QStringLiteral("convert"), QStringLiteral("merge"),
                                   QStringLiteral("clip"), QStringLiteral("info")}) {
        // Before a command an option stands alone. After one, a value after "=" keeps an option
        // that takes a value from taking the next word; an option said to be unknown that way
        // may still be --help, which takes no value and answers with the help.
        QList<QStringList> withValue;
        for (const QString &option : options)
            withValue << (command.isEmpty() ? QStringList{option}
                                            : QStringList{command, option + QStringLiteral("=1")});
        const QList<Run> valueRuns = runCliAll(withValue, m_env);
        QStringList taken;
        QStringList unknown;
        for (qsizetype i = 0; i < options.size(); ++i) {
            const QString &err = valueRuns.at(i).err;
            if (command.isEmpty() ? !err.contains(QLatin1String("unknown command"))
                                  : !err.contains(QLatin1String("unknown option")))
                taken << options.at(i);
            else if (!command.isEmpty())
                unknown << options.at(i);
        }
        QList<QStringList> bare;
        for (const QString &option : std::as_const(unknown))
            bare << QStringList{command, option};
        const QList<Run> bareRuns = runCliAll(bare, m_env);
        for (qsizetype i = 0; i < unknown.size(); ++i) {
            if (bareRuns.at(i).exitCode == 0)
                taken << unknown.at(i);
        }
        taken.sort();
        m_options.insert(command, taken);
    }
    QCOMPARE(m_options.value(QString()),
             QStringList({QStringLiteral("--help"), QStringLiteral("--lang"), QStringLiteral("--version")}));
}

void TestShellCompletions::optionsAreTheProgramsOwn_data() {
    QTest::addColumn<QString>("shell");
    QTest::addColumn<QString>("command");
    for (const char *shell : {"bash", "zsh", "fish"}) {
        for (const char *command : {"", "convert", "merge", "clip", "info"})
            QTest::addRow("%s %s", shell, *command ? command : "(no command)") << shell << command;
    }
}

void TestShellCompletions::optionsAreTheProgramsOwn() {
    QFETCH(QString, shell);
    QFETCH(QString, command);
    if (QStandardPaths::findExecutable(shell).isEmpty())
        QSKIP("the shell is not installed");
    // "--lang en" before the command is passed over as an option with its value.
    const QString line = command.isEmpty() ? QStringLiteral("yanzhou-cli --")
                                           : QStringLiteral("yanzhou-cli --lang en %1 --").arg(command);
    const QSet<QString> offers = toSet(offered(shell, line, m_env, m_dir.path()));
    const QSet<QString> takes = toSet(m_options.value(command));
    QVERIFY2(offers == takes,
             qPrintable(QStringLiteral("offered, not taken: %1; taken, not offered: %2")
                            .arg(sorted(offers - takes).join(u' '), sorted(takes - offers).join(u' '))));
}

void TestShellCompletions::recipesFromTheSettingsFile_data() {
    QTest::addColumn<QString>("shell");
    QTest::addColumn<QString>("where");
    for (const char *shell : {"bash", "zsh", "fish"}) {
        for (const char *where : {"YANZHOU_RUN_DIR", "beside the program", "user's data folder"})
            QTest::addRow("%s, %s", shell, where) << shell << where;
    }
}

// The run directory as the program finds it: the variable; else the program's own folder
// when it may write there (a copy of its own); else the user's data folder, for a program
// that is not found (or installed in a system folder).
void TestShellCompletions::recipesFromTheSettingsFile() {
    QFETCH(QString, shell);
    QFETCH(QString, where);
    if (QStandardPaths::findExecutable(shell).isEmpty())
        QSKIP("the shell is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString empty = dir.filePath(QStringLiteral("empty")); // the current folder: no files to offer
    QVERIFY(QDir().mkpath(empty));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("YANZHOU_RUN_DIR"));
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    QString program = QStringLiteral("yanzhou-cli");
    QString runDir;
    if (where == QLatin1String("YANZHOU_RUN_DIR")) {
        runDir = dir.filePath(QStringLiteral("run"));
        env.insert(QStringLiteral("YANZHOU_RUN_DIR"), runDir);
    } else if (where == QLatin1String("beside the program")) {
        runDir = dir.filePath(QStringLiteral("portable"));
        program = runDir + QStringLiteral("/yanzhou-cli");
        QVERIFY(QDir().mkpath(runDir));
        QVERIFY(writeFile(program, "#!/bin/sh\n"));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    } else {
        runDir = dir.filePath(QStringLiteral("data/yanzhou"));
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")); // no yanzhou-cli on it
    }
    QVERIFY(QDir().mkpath(runDir + QStringLiteral("/data")));
    // A name with a blank and a section that is no recipe.
    QVERIFY(writeFile(runDir + QStringLiteral("/data/qvconfig.ini"), "[程序]\n界面语言=zh\n[剪辑配方:竖屏]\n"
                                                                     "x4=1\n[批量剪辑视频]\nx4=0\n"
                                                                     "  [剪辑配方:横 屏]  \n"));

    const QStringList recipes = {QStringLiteral("横 屏"), QStringLiteral("竖屏")};
    QCOMPARE(offered(shell, program + QStringLiteral(" clip --recipe "), env, empty), recipes);
    QCOMPARE(offered(shell, program + QStringLiteral(" --lang en clip --hflip --recipe=竖"), env, empty),
             QStringList{shell == QLatin1String("fish") ? QStringLiteral("--recipe=竖屏")
                                                        : QStringLiteral("竖屏")});
}

QTEST_GUILESS_MAIN(TestShellCompletions)
#include "test_shell_completions.moc"
