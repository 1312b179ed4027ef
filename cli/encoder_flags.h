#pragma once

#include "cli/argument_reader.h"
#include "tool/video_encoder.h"

#include <QString>

#include <optional>

namespace yz::cli {

/// Reads `word` when it is --encoder, --speed or --quality, taking its value from the reader.
/// Returns false when it is another word; sets *error when its value is wrong. Where the
/// command has a speed of its own (clip's subtitle scrolls at "1" to "10"), `otherSpeed` is
/// given: a --speed that names no encoder preset is handed back there.
bool readEncoderFlag(ArgumentReader &reader, ArgumentReader::Word &word, EncoderSettings &settings,
                     QString *error, std::optional<QString> *otherSpeed = nullptr);

/// The part of --help on these options.
QString encoderHelpText();

} // namespace yz::cli
