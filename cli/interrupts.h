#pragma once

#include "tool/interrupts.h"

namespace yz::cli {
using Interrupts = yz::Interrupts;
} // namespace yz::cli
