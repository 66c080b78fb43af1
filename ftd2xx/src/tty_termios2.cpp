// The only translation unit that includes <asm/termbits.h>: it cannot share one with <termios.h>.
#include "tty_termios2.h"

#include <asm/termbits.h>
#include <errno.h>
#include <sys/ioctl.h>

namespace {

// Returns 0 or the negative errno of the failed TCGETS2, read right after the ioctl. Every call
// below starts with this read so that it changes only the bits it names.
int get(int fd, struct termios2 *tio) {
  return ioctl(fd, TCGETS2, tio) == 0 ? 0 : -errno;
}
int set(int fd, const struct termios2 *tio) {
  return ioctl(fd, TCSETS2, tio) == 0 ? 0 : -errno;
}

}  // namespace

// Clears only the listed flags and keeps the rest of the fetched settings, so the CBAUD/BOTHER
// speed bits and c_ispeed/c_ospeed survive the switch to raw.
extern "C" int orvex_tty_make_raw(int fd) {
  struct termios2 tio;
  if (int rc = get(fd, &tio)) return rc;
  // Turn off all fancy termios tricks, give us a raw channel (what cfmakeraw does).
  tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
  tio.c_oflag &= ~OPOST;
  tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | HUPCL | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  return set(fd, &tio);
}

extern "C" int orvex_tty_get_speed(int fd, uint32_t *in_rate, uint32_t *out_rate) {
  struct termios2 tio;
  if (int rc = get(fd, &tio)) return rc;
  *in_rate = tio.c_ispeed;
  *out_rate = tio.c_ospeed;
  return 0;
}

// Both the output field (CBAUD) and the input field (CBAUD << IBSHIFT) are cleared before BOTHER
// is set in each. Otherwise an old speed code would stay OR'ed with BOTHER. For example, rate
// 250000 ends up in both c_ispeed and c_ospeed.
extern "C" int orvex_tty_set_speed(int fd, uint32_t rate, uint32_t *in_rate, uint32_t *out_rate) {
  struct termios2 tio;
  if (int rc = get(fd, &tio)) return rc;
  tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  tio.c_ispeed = rate;
  tio.c_ospeed = rate;
  if (int rc = set(fd, &tio)) return rc;
  // The driver may round to what its divisor can make; only the read-back tells.
  return orvex_tty_get_speed(fd, in_rate, out_rate);
}

// The arguments are checked before any ioctl, so a bad frame returns -EINVAL and leaves the line
// unchanged.
extern "C" int orvex_tty_set_frame(int fd, int data_bits, int stop_bits, int parity) {
  if ((data_bits != 7 && data_bits != 8) || (stop_bits != 1 && stop_bits != 2) || parity < 0 || parity > 2)
    return -EINVAL;
  struct termios2 tio;
  if (int rc = get(fd, &tio)) return rc;
  // The old frame bits are cleared first so they never combine with the new ones. For example, 7
  // data bits, 2 stop bits and parity 2 give CS7|CSTOPB|PARENB without PARODD, which is even
  // parity.
  tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD);
  tio.c_cflag |= data_bits == 8 ? CS8 : CS7;
  if (stop_bits == 2) tio.c_cflag |= CSTOPB;
  if (parity != 0) tio.c_cflag |= PARENB;
  if (parity == 1) tio.c_cflag |= PARODD;
  return set(fd, &tio);
}

// Read-modify-write: only CRTSCTS changes, and any nonzero on turns it on.
extern "C" int orvex_tty_set_rtscts(int fd, int on) {
  struct termios2 tio;
  if (int rc = get(fd, &tio)) return rc;
  if (on)
    tio.c_cflag |= CRTSCTS;
  else
    tio.c_cflag &= ~CRTSCTS;
  return set(fd, &tio);
}
