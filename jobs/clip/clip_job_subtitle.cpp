#include "jobs/clip/clip_job.h"

#include "jobs/clip/clip_lines.h"
#include "jobs/clip/clip_row.h"
#include "jobs/clip/subtitle_picture.h"
#include "tool/output_safety.h"
#include "tool/path_helpers.h"
#include "tool/tool_description.h"

#include <QFile>
#include <QFileInfo>

namespace yz {

namespace {

bool sameContent(const QString &a, const QString &b) {
    QFile fa(a);
    QFile fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd()) {
        if (fa.read(1 << 16) != fb.read(1 << 16))
            return false;
    }
    return true;
}

} // namespace

void ClipJob::prepareSubtitle() {
    if (subtitleNeedsPicture(m_options)) {
        // The picture does not depend on the video: one for the whole run, removed with the
        // run's work folder.
        const QString picture = m_options.dryRun ? QString() : m_workFolder + QStringLiteral("subtitle.png");
        const SubtitlePictureResult made =
            makeSubtitlePicture(subtitleStyle(m_options, m_fontName), m_options.fontFile, picture,
                                [this](const QString &program, const ArgLine &line, QString *output) {
                                    return run(program, line, {}, output);
                                });
        m_subtitlePicture = made.picture;
        if (m_options.dryRun)
            m_subtitlePicture.file = m_workFolder + QStringLiteral("subtitle.png");
        m_problem = made.problem;
        return;
    }
    if (m_options.dryRun)
        return;
    // The tool runs in its own folder and finds the font there by name alone. A file of that
    // name already there is used when it is the same font, and never removed.
    QString placed = joinPath(parentFolder(m_program), m_fontName);
    if (!samePath(m_options.fontFile, placed)) {
        if (QFileInfo::exists(placed) && !sameContent(m_options.fontFile, placed))
            placed = uniqueTarget(placed, PathSet());
        if (copyFileNoReplace(m_options.fontFile, placed))
            m_copiedFont = placed;
        else if (!QFileInfo::exists(placed))
            m_problem = QStringLiteral("无法把字体文件复制到“%1”。").arg(parentFolder(m_program));
    }
    m_fontName = fileTitle(placed, true);
}

ArgLine ClipJob::subtitleEditLine(Row &row, const QString &in, const QString &out) {
    const SubtitleStyle style = subtitleStyle(m_options, m_fontName);
    if (!m_subtitlePicture.isValid())
        return subtitleLine(in, style, out);
    // The overlay keeps the picture's sampling and depth (a 10-bit video stays 10-bit) as the
    // subtitle filter does; the work file as the edits before left it tells them (a dry run
    // reads the source's).
    const MediaFacts facts = readToolDescription(describe(m_options.dryRun ? row.source : row.current));
    const StreamFacts *video = facts.video();
    return subtitlePictureLine(
        in, shortForm(m_subtitlePicture.file),
        subtitleOverlayFilter(style, m_subtitlePicture, video ? video->pixelFormat : QString()), out);
}

} // namespace yz
