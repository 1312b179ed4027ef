#pragma once

#include <QString>

namespace yz {

struct ConvertOptions;

/// The checks before a conversion: the output folder when the outputs go into one.
QString convertStartProblem(const ConvertOptions &options);

} // namespace yz
