// termios2 lives apart from <termios.h>: the two headers define struct termios differently.
#include "line_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace readersim {

std::optional<uint32_t> line_speed(int fd) {
  struct termios2 settings {};
  if (ioctl(fd, TCGETS2, &settings) != 0) return std::nullopt;
  return settings.c_ospeed;
}

}  // namespace readersim
