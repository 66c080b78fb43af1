/*
 * Moves a fixed-size record through an Exchange: write_record runs the handshake and then
 * send_record, which fills the outgoing block and awaits the final answer; read_record checks a
 * strict incoming block's length.
 */
#include "link/record_exchange.h"

#include <cstring>

namespace orvex {

VEL_STATUS send_record(Exchange &x, const uint8_t *record, uint8_t record_length) {
  const uint8_t n = x.answer_length();
  // One byte past the record must fit, so a 16-byte record needs a named length of at least 17.
  if (n < record_length + 1) return x.abandon(VEL_COMMUNICATION_ERROR);
  std::memcpy(x.out_block(), record, record_length);
  VEL_STATUS s = x.send_block(n);
  if (s != VEL_OK) return s;
  return x.final_answer();
}

VEL_STATUS write_record(VEL_HANDLE h, const Command &command, uint8_t param0, const uint8_t *record,
                        uint8_t record_length) {
  Exchange x(h, command);
  x.set_param0(param0);
  VEL_STATUS s = x.handshake();
  if (s != VEL_OK) return s;
  return send_record(x, record, record_length);
}

VEL_STATUS read_record(Exchange &x, uint8_t record_length) {
  VEL_STATUS s = x.block_in(Strict::Yes);
  if (s != VEL_OK) return s;
  return x.in_length() < record_length ? VEL_COMMUNICATION_ERROR : VEL_OK;
}

}  // namespace orvex
