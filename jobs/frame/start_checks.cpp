#include "jobs/frame/start_checks.h"

#include "jobs/clip/clip_checks.h"
#include "jobs/clip/clip_options.h"
#include "jobs/convert/convert_options.h"
#include "jobs/merge/merge_options.h"
#include "tool/failure_reason.h"
#include "tool/media_probe.h"
#include "tool/output_safety.h"
#include "tool/path_helpers.h"
#include "tool/run_directory.h"
#include "tool/work_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace yz::startChecks {

namespace {

QString absolute(const QString &path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The system's words for a failed file operation, in the user's words where they are known.
QString inUserWords(const QString &systemText) {
    const QString reason = failureReason(systemText);
    return reason.startsWith(QLatin1String("ffmpeg：")) ? systemText : reason;
}

// The picture formats a watermark usually comes in, known by their first bytes (a BMP by its
// "BM" and a header size that fits).
bool knownPicture(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(16);
    static const QByteArray magics[] = {
        QByteArray("\x89PNG\r\n\x1a\n", 8), QByteArray("GIF87a"),   QByteArray("GIF89a"),
        QByteArray("\xff\xd8\xff", 3),      QByteArray("II*\0", 4), QByteArray("MM\0*", 4),
    };
    for (const QByteArray &magic : magics)
        if (head.startsWith(magic))
            return true;
    if (head.startsWith("BM") && head.size() >= 16 && quint8(head.at(14)) >= 12 && head.at(6) == 0 &&
        head.at(7) == 0)
        return true;
    return head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
}

} // namespace

QString writableFolder(const QString &folder, const QString &what) {
    const QString path = absolute(folder);
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        return QStringLiteral("%1“%2”不是文件夹。").arg(what, path);

    // The folders the check makes, innermost first, to be removed again.
    QStringList made;
    QString existing = path;
    while (!QFileInfo::exists(existing)) {
        made.append(existing);
        const QString up = QFileInfo(existing).absolutePath();
        if (up == existing)
            break;
        existing = up;
    }
    const auto removeMade = [&made] {
        for (const QString &dir : std::as_const(made))
            QDir().rmdir(dir);
    };
    if (!QDir().mkpath(path)) {
        removeMade();
        const QFileInfo above(existing);
        if (above.exists() && !above.isDir())
            return QStringLiteral("无法创建%1“%2”：“%3”不是文件夹。").arg(what, path, existing);
        return QStringLiteral("无法创建%1“%2”：%3。").arg(what, path, failureReasons::Permission);
    }

    // A few bytes, so a disk that is full already says so now.
    QFile probe(joinPath(path, QStringLiteral(".yanzhou-probe-%1").arg(QCoreApplication::applicationPid())));
    QString problem;
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        probe.write(QByteArray(4096, '\0')) != 4096 || !probe.flush()) {
        problem = QStringLiteral("%1“%2”无法写入：%3。").arg(what, path, inUserWords(probe.errorString()));
    }
    probe.close();
    if (probe.exists())
        probe.remove();
    removeMade();
    return problem;
}

QString existingFile(const QString &path, const QString &what) {
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("%1“%2”不存在。").arg(what, path);
    if (!info.isFile())
        return QStringLiteral("%1“%2”不是文件。").arg(what, path);
    if (!info.isReadable())
        return QStringLiteral("%1“%2”无法读取：%3。").arg(what, path, failureReasons::Permission);
    return {};
}

QString imageFile(const QString &path, const QString &what, const QString &program) {
    if (const QString problem = existingFile(path, what); !problem.isEmpty())
        return problem;
    if (knownPicture(path) || !QFileInfo::exists(program))
        return {};
    if (!readMediaInfo(probeOutput(path, program)).hasVideo)
        return QStringLiteral("%1“%2”不是图片文件。").arg(what, path);
    return {};
}

QString audioFile(const QString &path, const QString &what, const QString &program) {
    if (const QString problem = existingFile(path, what); !problem.isEmpty())
        return problem;
    if (!QFileInfo::exists(program))
        return {};
    if (!readMediaInfo(probeOutput(path, program)).hasAudio)
        return QStringLiteral("%1“%2”里没有声音。").arg(what, path);
    return {};
}

} // namespace yz::startChecks

namespace yz {

using namespace startChecks;

namespace {

const QString kOutputFolder = QStringLiteral("保存位置");
const QString kWorkFolder = QStringLiteral("工作文件夹");

} // namespace

QString convertStartProblem(const ConvertOptions &options) {
    if (options.dryRun || options.beside || options.folder.trimmed().isEmpty())
        return {};
    return writableFolder(options.folder, kOutputFolder);
}

QString mergeStartProblem(const MergeOptions &options) {
    if (options.dryRun)
        return {};
    const QString folder = options.folder.trimmed().isEmpty() ? defaultOutputFolder() : options.folder;
    for (const auto &[path, what] :
         {std::pair{folder, kOutputFolder}, std::pair{workFolder(QStringLiteral("v_temp1")), kWorkFolder},
          std::pair{workFolder(QStringLiteral("v_temp2")), kWorkFolder}}) {
        if (const QString problem = writableFolder(path, what); !problem.isEmpty())
            return problem;
    }
    return {};
}

QString clipStartProblem(const ClipOptions &o) {
    if (o.dryRun)
        return {};
    const QString program = toolPath();
    const QString folder = o.folder.trimmed().isEmpty() ? defaultOutputFolder() : o.folder;
    if (QString problem = writableFolder(folder, kOutputFolder); !problem.isEmpty())
        return problem;
    if (QString problem = writableFolder(workFolder(QStringLiteral("v_tempx")), kWorkFolder);
        !problem.isEmpty())
        return problem;
    if (o.subtitle) {
        if (QString problem = clipFontProblem(o); !problem.isEmpty())
            return problem;
        // The tool finds the font by name in its own folder: the run copies it there.
        const QString toolFolder = parentFolder(program);
        if (!samePath(parentFolder(o.fontFile), toolFolder)) {
            if (QString problem = writableFolder(toolFolder, QStringLiteral("ffmpeg 所在的文件夹"));
                !problem.isEmpty())
                return problem;
        }
    }
    // Every named file is there before any of them is shown to the tool.
    if (o.watermark)
        if (QString problem = existingFile(o.watermarkPath, QStringLiteral("水印图片")); !problem.isEmpty())
            return problem;
    if (o.topBottom) {
        if (QString problem = existingFile(o.topImage, QStringLiteral("顶端图片")); !problem.isEmpty())
            return problem;
        if (QString problem = existingFile(o.bottomImage, QStringLiteral("底端图片")); !problem.isEmpty())
            return problem;
    }
    if (o.mergeAudio)
        if (QString problem = existingFile(o.audioPath, QStringLiteral("音频文件")); !problem.isEmpty())
            return problem;
    if (o.watermark)
        if (QString problem = imageFile(o.watermarkPath, QStringLiteral("水印图片"), program);
            !problem.isEmpty())
            return problem;
    if (o.topBottom) {
        if (QString problem = imageFile(o.topImage, QStringLiteral("顶端图片"), program); !problem.isEmpty())
            return problem;
        if (QString problem = imageFile(o.bottomImage, QStringLiteral("底端图片"), program);
            !problem.isEmpty())
            return problem;
    }
    if (o.mergeAudio)
        if (QString problem = audioFile(o.audioPath, QStringLiteral("音频文件"), program); !problem.isEmpty())
            return problem;
    return {};
}

} // namespace yz
