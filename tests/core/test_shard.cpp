// The split of a run among array tasks: reading I/N and the schedulers' variables, the byte
// order of paths, and that N shards hold every item once, whatever the order given.

#include "lists/shard.h"

#include <QTest>

#include <algorithm>
#include <random>

using namespace yz;

using Environment = QHash<QString, QString>;
// Registers the hash type so it can be used as a QTest data column.
Q_DECLARE_METATYPE(Environment)

class TestShard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void environment_data();
    void environment();
    void byteOrder();
    void everyItemOnce_data();
    void everyItemOnce();
    void numberedItems();
};

void TestShard::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index"); // -1: rejected
    QTest::addColumn<int>("count");
    QTest::newRow("only") << "0/1" << 0 << 1;
    QTest::newRow("last") << "3/4" << 3 << 4;
    QTest::newRow("large") << "999/1000" << 999 << 1000;
    // The index must be below the count, so 4/4 is rejected; so is a count of zero.
    QTest::newRow("index = count") << "4/4" << -1 << 0;
    QTest::newRow("zero count") << "0/0" << -1 << 0;
    QTest::newRow("negative") << "-1/4" << -1 << 0;
    QTest::newRow("no slash") << "2" << -1 << 0;
    QTest::newRow("two slashes") << "1/2/3" << -1 << 0;
    // A leading blank is rejected, so the text is not trimmed before parsing.
    QTest::newRow("blank") << " 1/2" << -1 << 0;
    QTest::newRow("words") << "a/b" << -1 << 0;
    QTest::newRow("empty") << "" << -1 << 0;
    // Only bare digits are accepted on either side of the slash, so a sign is refused.
    QTest::newRow("plus sign") << "+1/2" << -1 << 0;
}

void TestShard::parse() {
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(int, count);
    QString error;
    const std::optional<Shard> shard = parseShard(text, &error);
    if (index < 0) {
        QVERIFY(!shard);
        // A rejection must name the --shard option in its message.
        QVERIFY(error.contains(QStringLiteral("--shard")));
        return;
    }
    QVERIFY2(shard, qPrintable(error));
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(*shard, (Shard{index, count}));
}

void TestShard::environment_data() {
    QTest::addColumn<Environment>("env");
    QTest::addColumn<int>("countGiven");
    QTest::addColumn<int>("index"); // -1: rejected
    QTest::addColumn<int>("count");
    // Builds SLURM array variables; the minimum and step are added only when given.
    const auto slurm = [](const char *id, const char *count, const char *min = nullptr,
                          const char *step = nullptr) {
        Environment env{{"SLURM_ARRAY_TASK_ID", id}, {"SLURM_ARRAY_TASK_COUNT", count}};
        if (min)
            env.insert("SLURM_ARRAY_TASK_MIN", min);
        if (step)
            env.insert("SLURM_ARRAY_TASK_STEP", step);
        return env;
    };
    // IDs counted from a minimum of 0 map directly to the index, and the task count is used as the
    // shard count.
    QTest::newRow("slurm 0-3, task 2") << slurm("2", "4", "0") << 0 << 2 << 4;
    QTest::newRow("slurm 0-3, no minimum said") << slurm("3", "4") << 0 << 3 << 4;
    // For the range 1 to 4, ID 4 is not below the count of 4, so the environment alone cannot give
    // a shard. With step 4, the IDs are 0, 4, 8 and 12, so ID 8 fails the same way.
    QTest::newRow("slurm 1-4 needs a count") << slurm("4", "4", "1") << 0 << -1 << 0;
    QTest::newRow("slurm 0-12:4 needs a count") << slurm("8", "4", "0", "4") << 0 << -1 << 0;
    // A given count overrides SLURM's own count: here a single resubmitted task, ID 1, becomes
    // shard 1 of 4.
    QTest::newRow("slurm task resubmitted alone") << slurm("1", "1", "1") << 4 << 1 << 4;
    QTest::newRow("slurm count given") << slurm("1", "4", "0") << 2 << 1 << 2;
    // ID 5 is not below the given count of 4, so it is rejected.
    QTest::newRow("slurm beyond count given") << slurm("5", "1", "5") << 4 << -1 << 0;
    QTest::newRow("slurm without count") << Environment{{"SLURM_ARRAY_TASK_ID", "1"}} << 0 << -1 << 0;
    QTest::newRow("slurm id no number") << slurm("x", "4") << 0 << -1 << 0;
    // With both schedulers' variables present, SLURM's are used: 1/2, not index 0.
    QTest::newRow("slurm first on both") << Environment{{"SLURM_ARRAY_TASK_ID", "1"},
                                                        {"SLURM_ARRAY_TASK_COUNT", "2"},
                                                        {"JOB_COMPLETION_INDEX", "0"}}
                                         << 0 << 1 << 2;
    // Kubernetes supplies only an index, so the count has to be given, and an index of 3 with a
    // count of 3 is out of range.
    QTest::newRow("kubernetes") << Environment{{"JOB_COMPLETION_INDEX", "2"}} << 3 << 2 << 3;
    QTest::newRow("kubernetes without count") << Environment{{"JOB_COMPLETION_INDEX", "2"}} << 0 << -1 << 0;
    QTest::newRow("kubernetes beyond count") << Environment{{"JOB_COMPLETION_INDEX", "3"}} << 3 << -1 << 0;
    // Without any scheduler variable there is no index, so even a given count is rejected.
    QTest::newRow("no scheduler") << Environment{{"HOME", "/root"}} << 4 << -1 << 0;
}

void TestShard::environment() {
    QFETCH(Environment, env);
    QFETCH(int, countGiven);
    QFETCH(int, index);
    QFETCH(int, count);
    QString error;
    const std::optional<Shard> shard = shardFromEnvironment(env, countGiven, &error);
    if (index < 0) {
        QVERIFY(!shard);
        QVERIFY(!error.isEmpty());
        return;
    }
    QVERIFY2(shard, qPrintable(error));
    QCOMPARE(*shard, (Shard{index, count}));
}

// Bytes of UTF-8, not a locale's collation: capitals before small letters, accented and
// Chinese letters after every ASCII letter, a prefix before what continues it.
void TestShard::byteOrder() {
    const QStringList sorted =
        sortedByBytes({QStringLiteral("/v/中.mp4"), QStringLiteral("/v/é.mp4"), QStringLiteral("/v/b.mp4"),
                       QStringLiteral("/v/B.mp4"), QStringLiteral("/v/a b.mp4"), QStringLiteral("/v/a.mp4"),
                       QStringLiteral("/v/z.mp4"), QStringLiteral("/v/a")});
    // Compared as UTF-8 bytes. "/v/a" comes before its continuations, a space (0x20) sorts before
    // "." (0x2E), "B" (0x42) before "a" (0x61), and é (first byte 0xC3) before 中 (first byte
    // 0xE4).
    const QStringList expected{QStringLiteral("/v/B.mp4"),   QStringLiteral("/v/a"),
                               QStringLiteral("/v/a b.mp4"), QStringLiteral("/v/a.mp4"),
                               QStringLiteral("/v/b.mp4"),   QStringLiteral("/v/z.mp4"),
                               QStringLiteral("/v/é.mp4"),   QStringLiteral("/v/中.mp4")};
    QCOMPARE(sorted, expected);
}

void TestShard::everyItemOnce_data() {
    QTest::addColumn<int>("count");
    // The counts range from a single shard up to 40, which is more shards than there are paths
    // (36).
    for (const int count : {1, 2, 3, 4, 7, 40})
        QTest::addRow("%d shards", count) << count;
}

// Whatever order the paths come in, N shards hold every path exactly once, and paths whose
// outputs could take each other's names (same title in other folders or case, "_new") share
// a shard.
void TestShard::everyItemOnce() {
    QFETCH(int, count);
    QStringList paths;
    // 30 paths spread over folders 0, 1 and 2 with two-digit numbers; for example i = 7 gives
    // /clips/1/clip07.mp4.
    for (int i = 0; i < 30; ++i)
        paths.append(QStringLiteral("/clips/%1/clip%2.mp4").arg(i % 3).arg(i, 2, 10, QLatin1Char('0')));
    // The five "same" paths differ in folder, case, extension and _new suffixes, and the test
    // expects outputNameKey to map each of them to "same"; 视频.mp4 is not part of that group.
    paths << QStringLiteral("/clips/a/same.mp4") << QStringLiteral("/clips/b/same.mkv")
          << QStringLiteral("/clips/b/SAME.mp4") << QStringLiteral("/clips/c/same_new.mp4")
          << QStringLiteral("/clips/c/same_new_new.ts") << QStringLiteral("/clips/x/视频.mp4");

    // A fixed seed makes the shuffled order the same on every run.
    std::mt19937 random(7);
    QStringList shuffled = paths;
    std::shuffle(shuffled.begin(), shuffled.end(), random);

    QStringList all;
    for (int index = 0; index < count; ++index) {
        const QStringList share = shardPaths(paths, Shard{index, count});
        // A shard's share must not depend on the order the paths were given in.
        QCOMPARE(shardPaths(shuffled, Shard{index, count}), share);
        QVERIFY(std::is_sorted(share.begin(), share.end(), byteOrderLess));
        const qsizetype same = std::count_if(share.begin(), share.end(), [](const QString &path) {
            return outputNameKey(path) == QStringLiteral("same");
        });
        // The five paths that share an output name must all land in one shard, or none of them in
        // this one.
        QVERIFY(same == 0 || same == 5);
        all += share;
    }
    // Comparing the sorted union with the sorted input catches both lost and repeated paths.
    QCOMPARE(sortedByBytes(all), sortedByBytes(paths));
    // The paths form 32 groups: 30 clips, the five "same" paths as one, and 视频. Up to 29 shards
    // each must get at least one path, but with 40 shards some stay empty.
    if (count > 1 && count < 30) {
        for (int index = 0; index < count; ++index)
            QVERIFY(!shardPaths(paths, Shard{index, count}).isEmpty());
    }
}

// Numbered items (merge's pairs) are dealt out in turn.
void TestShard::numberedItems() {
    // Counts, for each of the items 0 to 9, how many of the three shards include it.
    QList<int> seen(10, 0);
    for (int index = 0; index < 3; ++index) {
        for (int item = 0; item < 10; ++item) {
            if (inShard(item, Shard{index, 3}))
                ++seen[item];
        }
    }
    // Each item is in exactly one of the three shards.
    QCOMPARE(seen, QList<int>(10, 1));
    QVERIFY(inShard(5, Shard{0, 1}));
    // Dealt in turn over three shards, item 4 goes to shard 1 (4 mod 3) and not to shard 0.
    QVERIFY(inShard(4, Shard{1, 3}) && !inShard(4, Shard{0, 3}));
}

QTEST_APPLESS_MAIN(TestShard)
#include "test_shard.moc"
