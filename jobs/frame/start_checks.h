#pragma once

#include <QString>

// What can be known before a run's first tool run is checked before it: a run that cannot
// write its outputs, or whose options name a file that is not there, fails at the start with
// a message naming the thing, not after minutes of work. The jobs keep their own checks for
// what may change while they run.
namespace yz {

struct ConvertOptions;
struct MergeOptions;
struct ClipOptions;

namespace startChecks {

/// `folder` can be made and a file written in it (a probe file, removed at once). Folders the
/// check had to make are removed again, so a refused start leaves nothing behind. `what` names
/// the folder in the message ("保存位置", "工作文件夹").
QString writableFolder(const QString &folder, const QString &what);

/// `path` names an existing file (not a folder).
QString existingFile(const QString &path, const QString &what);

/// `path` names an existing picture: a PNG, GIF, JPEG, BMP, WebP or TIFF file, or any other
/// file in which the tool (`program`) finds a picture.
QString imageFile(const QString &path, const QString &what, const QString &program);

/// `path` names an existing file in which the tool (`program`) finds sound.
QString audioFile(const QString &path, const QString &what, const QString &program);

} // namespace startChecks

/// The checks before a conversion: the output folder when the outputs go into one.
QString convertStartProblem(const ConvertOptions &options);

/// The checks before a merge: the output folder and the work folders v_temp1 and v_temp2.
QString mergeStartProblem(const MergeOptions &options);

/// The checks before a clip run, after checkClipStart(): the output folder, the work folder
/// v_tempx, the tool's folder that takes the subtitle's font, then every file a chosen edit
/// names (the font, the watermark, the top and bottom images, the audio) and what it must be.
/// The checks that ask the tool about a file are made only when the tool is there.
QString clipStartProblem(const ClipOptions &options);

} // namespace yz
