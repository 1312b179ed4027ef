#pragma once

#include "cli/batch_flags.h"
#include "jobs/convert/convert_options.h"

#include <QString>
#include <QStringList>

namespace yz::cli {

/// What the command line asks for.
struct Command {
    enum class Kind { Help, Convert, Info, Merge, Clip, UsageError };
    Kind kind = Kind::UsageError;
    ConvertOptions options; ///< convert only
    BatchFlags batch;       ///< convert only
    QStringList paths;      ///< files and folders, as given
    QStringList rest;       ///< merge and clip: every argument after the command's word
    QString error;          ///< what is wrong, for a usage error
};

/// Reads the arguments that follow the program name.
Command parseArguments(const QStringList &arguments);

/// The text of --help: every command's part.
QString helpText();
/// The convert and info part of --help.
QString convertHelpText();

} // namespace yz::cli
