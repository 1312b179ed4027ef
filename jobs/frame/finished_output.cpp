#include "jobs/frame/finished_output.h"

#include "tool/path_helpers.h"
#include "tool/stream_probe.h"
#include "tool/tool_runner.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace yz {

std::optional<double> lastPacketEnd(const QString &path, const QString &program, double statedSeconds) {
    const QString prober = probeProgramFor(program);
    if (prober.isEmpty())
        return std::nullopt;
    // The packets from shortly before the stated end on, at most a thousand: where the file is
    // cut off before that point the seek lands earlier (or nowhere), and so does the last one.
    const QString from = QString::number(std::max(0.0, statedSeconds - 2), 'f', 3);
    QString output;
    runToolJoined(
        prober,
        ArgLine()
            .opts(QStringLiteral("-v error -read_intervals"))
            .arg(from + QStringLiteral("%+#1000"))
            .opts(QStringLiteral("-show_entries packet=pts_time,dts_time,duration_time -of csv=p=0"))
            .path(shortForm(path)),
        {}, &output);
    std::optional<double> end;
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.trimmed().split(u',');
        bool okPts = false;
        bool okDts = false;
        bool okDuration = false;
        const double pts = fields.value(0).toDouble(&okPts);
        const double dts = fields.value(1).toDouble(&okDts);
        const double duration = fields.value(2).toDouble(&okDuration);
        if (!okPts && !okDts)
            continue;
        const double at = std::max(okPts ? pts : dts, okDts ? dts : pts) + (okDuration ? duration : 0);
        if (!end || at > *end)
            end = at;
    }
    return end;
}

bool outputReadsWhole(const QString &path, const QString &program, std::optional<double> expectedSeconds,
                      double slackSeconds) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= 0 || info.fileName().startsWith(u'.'))
        return false;
    const std::optional<double> seconds = describedSeconds(probeOutput(path, program));
    if (!seconds || *seconds <= 0)
        return false;
    // A container that states its length in its header (Matroska, MP4 with its index first)
    // still states the whole length when the file was cut off after it: its last packet tells.
    if (const QString prober = probeProgramFor(program); !prober.isEmpty()) {
        const std::optional<double> end = lastPacketEnd(path, program, *seconds);
        if (!end || *end < *seconds - std::max(1.0, 0.02 * *seconds))
            return false;
    }
    if (!expectedSeconds || *expectedSeconds <= 0)
        return true;
    const double allowed = slackSeconds + std::max(0.5, 0.02 * *expectedSeconds);
    return std::abs(*seconds - *expectedSeconds) <= allowed;
}

std::optional<QString> finishedTarget(const QString &wanted, const PathSet &taken,
                                      const std::function<bool(const QString &)> &isWhole) {
    const QString ext = fileExtension(wanted);
    QString stem = wanted.left(wanted.size() - ext.size());
    QString target = wanted;
    while (true) {
        const bool planned = taken.contains(target);
        const QFileInfo info(target);
        if (!planned && !info.exists() && !info.isSymLink())
            return std::nullopt;
        if (!planned && isWhole(target))
            return target;
        stem += QStringLiteral("_new");
        target = stem + ext;
    }
}

} // namespace yz
