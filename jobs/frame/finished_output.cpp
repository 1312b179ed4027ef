#include "jobs/frame/finished_output.h"

#include "tool/path_helpers.h"
#include "tool/stream_probe.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace yz {

bool outputReadsWhole(const QString &path, const QString &program, std::optional<double> expectedSeconds,
                      double slackSeconds) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= 0 || info.fileName().startsWith(u'.'))
        return false;
    const std::optional<double> seconds = describedSeconds(probeOutput(path, program));
    if (!seconds || *seconds <= 0)
        return false;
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
