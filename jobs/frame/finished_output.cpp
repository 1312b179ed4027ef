#include "jobs/frame/finished_output.h"

#include "tool/media_probe.h"
#include "tool/path_helpers.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace yz {

std::optional<double> describedSeconds(const QString &output) {
    static const QRegularExpression duration(
        QStringLiteral("Duration: (\\d+):(\\d\\d):(\\d\\d(?:\\.\\d+)?)"));
    const QRegularExpressionMatch m = duration.match(output);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble();
}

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
