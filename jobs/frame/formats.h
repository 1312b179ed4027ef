#pragma once

#include <QStringList>

namespace yz {

/// The video containers every job can write, in the order of the pages' format buttons.
inline QStringList containerFormats() {
    return {QStringLiteral("mp4"), QStringLiteral("flv"), QStringLiteral("mov"),
            QStringLiteral("mkv"), QStringLiteral("ts"),  QStringLiteral("wmv")};
}

} // namespace yz
