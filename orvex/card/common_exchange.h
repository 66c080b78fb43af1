// The exchanges shared by every card-memory command: a block read with a fixed-size answer, a block
// write, and linear reads and writes split into chunks. The block sent toward the reader always
// opens with a 4-byte address header, followed in provided-key mode by the 6 key bytes, then the
// data of a write, then the checksum.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "link/exchange.h"
#include "link/key_mode.h"
#include "link/required.h"

namespace orvex {

inline constexpr uint8_t kAddressHeaderSize = 4;
inline constexpr uint8_t kKeySize = 6;

// The part of the block that comes before the data: the address header and, in provided-key mode,
// the key.
struct AddressPart {
  uint8_t bytes[kAddressHeaderSize + kKeySize];
  uint8_t length;
};
AddressPart address_part(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, const KeyMode &key);

// A card-memory command is refused with VEL_PARAMETERS_ERROR before anything is sent unless it
// authenticates with key A or key B, has its key in provided-key mode, and has every buffer it names.
VEL_STATUS check_request(uint8_t auth_mode, const KeyMode &key,
                         std::initializer_list<const void *> buffers = {});

// The command frame of a card-memory command carrying data_length bytes of data: its extension
// length counts the header, the key, the data and the checksum; its parameters carry the key mode.
Command keyed_command(uint8_t code, uint8_t data_length, uint8_t auth_mode, const KeyMode &key);

// The request of a read: the command frame and its first answer, the address block, then the
// answer that announces the data; the first failing step's status is the result.
VEL_STATUS SendReadRequest(Exchange &x, const AddressPart &address);
// One read exchange whose answer announces expected_length bytes (data and checksum). The data
// reach data only when the result is 0, or 115 in the final answer (the reader found a value
// block's address bytes inconsistent and sent the value all the same); a first answer carrying
// 115 is a refusal like any other. x's answer frame stays readable afterwards.
// *delivered, when given, tells whether the data reached data.
VEL_STATUS CommonBlockRead(Exchange &x, uint8_t *data, const AddressPart &address, uint8_t expected_length,
                           bool *delivered = nullptr);
// One write exchange: the address part, the data and the checksum as three writes, then the final
// answer, which stays readable in x.
VEL_STATUS CommonBlockWrite(Exchange &x, const AddressPart &address, const uint8_t *data,
                            uint8_t data_length);

}  // namespace orvex
