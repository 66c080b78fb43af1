/* Line settings through the kernel's termios2 interface. <asm/termbits.h> redefines struct termios,
 * so it lives alone in tty_termios2.cpp and the rest of the driver sees only these plain calls.
 * Each returns 0 or a negative errno value. */
#ifndef ORVEX_FTD2XX_TTY_TERMIOS2_H
#define ORVEX_FTD2XX_TTY_TERMIOS2_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Raw 8N1 channel: no line editing, no echo, no translation, no signals; CLOCAL|CREAD, HUPCL off
 * (closing the port must not drop the modem lines), VMIN=1 VTIME=0 (with O_NONBLOCK, "no data"
 * is EAGAIN and a hang-up reads 0: the two stay distinguishable). */
int orvex_tty_make_raw(int fd);

/* Any rate, set exactly (BOTHER, c_ispeed = c_ospeed = rate); *in_rate and *out_rate receive what
 * the kernel kept, read back after setting. */
int orvex_tty_set_speed(int fd, uint32_t rate, uint32_t *in_rate, uint32_t *out_rate);
int orvex_tty_get_speed(int fd, uint32_t *in_rate, uint32_t *out_rate);

/* data_bits 7 or 8; stop_bits 1 or 2; parity 0 none, 1 odd, 2 even. */
int orvex_tty_set_frame(int fd, int data_bits, int stop_bits, int parity);

/* Hardware handshake (RTS/CTS) on or off. */
int orvex_tty_set_rtscts(int fd, int on);

#ifdef __cplusplus
}
#endif

#endif
