#pragma once

#include "jobs/clip/clip_job.h"
#include "jobs/clip/trim_plan.h"

#include <QSize>
#include <QString>

#include <utility>

namespace yz {

/// What a row's runs share: its work files, which of them holds the latest result, and what
/// the remux told about the video.
struct ClipJob::Row {
    int index = 0;
    quint64 id = 0;
    QString source;
    int listedSeconds = 0;
    double duration = 0; // seconds: as the tool reads the source, else as the list holds it
    QString current;     // the work file holding the latest result
    QString other;       // the one the next edit writes
    QSize frame;
    bool hasVideo = true;
    bool hasAudio = false; // of the current work file: the remux tells, the sound edits change it
    bool h264 = false;     // the current work file's video is H.264 (every picture edit makes it so)
    TrimPlan trim;
    QString lastLength; // the last elapsed time the latest step reported: its output's length
    bool toolMissing = false;
    QString stepReason; // why the last step failed, in the user's words; empty after a success

    void advance() { std::swap(current, other); }
};

} // namespace yz
