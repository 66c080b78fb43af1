// The line speed the host set on the pseudo-terminal.
#pragma once

#include <cstdint>
#include <optional>

namespace readersim {

// The output speed of the terminal behind fd (either side of a pseudo-terminal), in baud, as the
// host set it with termios2; nothing when it cannot be read.
std::optional<uint32_t> line_speed(int fd);

}  // namespace readersim
