#pragma once

namespace yz {

/// The processors this process may run on: the CPU affinity on Linux (a scheduler's job step
/// or taskset gets fewer than the machine has), otherwise the machine's count; at least 1.
int usableProcessors();

} // namespace yz
