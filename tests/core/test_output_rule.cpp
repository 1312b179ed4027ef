// One rule for existing outputs in the three jobs, through yanzhou-cli: a file an earlier run
// left under the output's name is replaced once the new one has been verified; a source is
// never replaced; two outputs of one run never take one name ("_new" only for those).

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace yz::test;

namespace {

QByteArray contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The command of `job` that makes MKV files in `out` from `sources` (merge: the first source
// followed by each of the others).
QStringList command(const QString &job, const QString &out, const QStringList &sources) {
    if (job == "merge")
        return QStringList{"merge", "--format", "mkv",           "--into",
                           out,     "--first",  sources.first(), "--second"} +
               sources.mid(1);
    QStringList args{job, "--format", "mkv", "--into", out};
    if (job == "clip")
        args << "--hflip";
    return args + sources;
}

// The outputs of the result lines, in order.
QStringList outputs(const CliRun &r) {
    QStringList paths;
    for (const QString &line : r.lines())
        paths << line.section(u'\t', 1, 1);
    return paths;
}

} // namespace

class TestOutputRule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rule_data();
    void rule();
};

void TestOutputRule::rule_data() {
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("kind");
    for (const char *job : {"convert", "merge", "clip"}) {
        QTest::addRow("%s: a re-run replaces", job) << job << "rerun";
        QTest::addRow("%s: a source is never replaced", job) << job << "source";
    }
    // Merge outputs carry the pair's numbers: two pairs never meet in one name.
    QTest::addRow("convert: two rows, one title") << "convert"
                                                  << "title";
    QTest::addRow("clip: two rows, one title") << "clip"
                                               << "title";
}

void TestOutputRule::rule() {
    QFETCH(QString, job);
    QFETCH(QString, kind);
    RunDir run;
    const QString in = run.path() + "/in";
    const QString out = run.path() + "/out";
    QVERIFY(QDir().mkpath(in + "/a") && QDir().mkpath(in + "/b") && QDir().mkpath(out));
    const bool merge = job == "merge";

    if (kind == "rerun") {
        QStringList sources{in + "/a/v.mp4"};
        QVERIFY(makeClip(sources.first(), 0.5));
        if (merge) {
            sources << in + "/b/w.mp4";
            QVERIFY(makeClip(sources.last(), 0.5));
        }
        const QString target = out + (merge ? "/1_1_w.mkv" : "/v.mkv");
        QVERIFY(writeFile(target, "earlier output"));
        for (int pass = 1; pass <= 2; ++pass) {
            const CliRun r = runCli(command(job, out, sources), run);
            QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
            QCOMPARE(outputs(r), QStringList{target});
            QCOMPARE(filesIn(out), QStringList{QFileInfo(target).fileName()});
            QVERIFY(mediaDuration(target) > 0.4);
        }
        return;
    }

    if (kind == "source") {
        // The output's name is a source's: it is written beside it under "_new".
        QStringList sources;
        QString wanted;
        if (merge) {
            sources = {out + "/1_1_w.mkv", in + "/b/w.mp4"};
            wanted = sources.first();
        } else {
            sources = {out + "/v.mkv"};
            wanted = sources.first();
        }
        for (const QString &source : sources)
            QVERIFY(makeClip(source, 0.5));
        const QByteArray before = contents(wanted);
        const CliRun r = runCli(command(job, out, sources), run);
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        const QString target = wanted.chopped(4) + "_new.mkv";
        QCOMPARE(outputs(r), QStringList{target});
        QCOMPARE(contents(wanted), before);
        QVERIFY(mediaDuration(target) > 0.4);
        return;
    }

    // Two sources of one title from two folders: the second one's output gets "_new".
    const QStringList sources{in + "/a/v.mp4", in + "/b/v.mp4"};
    for (const QString &source : sources)
        QVERIFY(makeClip(source, 0.5));
    QVERIFY(writeFile(out + "/v.mkv", "earlier output"));
    const CliRun r = runCli(command(job, out, sources), run);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QCOMPARE(outputs(r), (QStringList{out + "/v.mkv", out + "/v_new.mkv"}));
    QVERIFY(mediaDuration(out + "/v.mkv") > 0.4);
    QVERIFY(mediaDuration(out + "/v_new.mkv") > 0.4);
}

QTEST_GUILESS_MAIN(TestOutputRule)
#include "test_output_rule.moc"
