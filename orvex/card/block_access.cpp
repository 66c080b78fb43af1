// Reading and writing one 16-byte card block, named by its absolute number or by sector and block
// in sector.
#include "card/common_exchange.h"
#include "link/workers.h"

namespace orvex {
namespace {

constexpr uint8_t kBlockRead = 0x16, kBlockWrite = 0x17;
constexpr uint8_t kBlockInSectorRead = 0x18, kBlockInSectorWrite = 0x19;
constexpr uint8_t kBlockSize = 16;

// b0 and b1 become the first two address-header bytes and the other two are zero. The answer must
// be 17 bytes: 16 data bytes and a checksum.
VEL_STATUS read_block(VEL_HANDLE h, uint8_t code, uint8_t *data, uint8_t b0, uint8_t b1, uint8_t auth_mode,
                      const KeyMode &key) {
  // A bad auth mode, a missing provided key or a null buffer is refused here, before any exchange
  // starts.
  if (VEL_STATUS s = check_request(auth_mode, key, {data}); s != VEL_OK) return s;
  Exchange x(h, keyed_command(code, 0, auth_mode, key));
  return CommonBlockRead(x, data, address_part(b0, b1, 0, 0, key), kBlockSize + 1);
}

VEL_STATUS write_block(VEL_HANDLE h, uint8_t code, const uint8_t *data, uint8_t b0, uint8_t b1,
                       uint8_t auth_mode, const KeyMode &key) {
  if (VEL_STATUS s = check_request(auth_mode, key, {data}); s != VEL_OK) return s;
  // With 16 data bytes, the frame's extension length counts the 4-byte header, the key length, 16
  // and 1 for the checksum.
  Exchange x(h, keyed_command(code, kBlockSize, auth_mode, key));
  return CommonBlockWrite(x, address_part(b0, b1, 0, 0, key), data, kBlockSize);
}

}  // namespace

VEL_STATUS BlockReadHnd(VEL_HANDLE hnd, uint8_t *block_data, uint8_t block_address, uint8_t auth_mode,
                        const KeyMode &key) {
  // The absolute block number fills the first header byte alone, and the second is zero.
  return read_block(hnd, kBlockRead, block_data, block_address, 0, auth_mode, key);
}

// The header names the block in sector first and the sector second.
VEL_STATUS BlockInSectorReadHnd(VEL_HANDLE hnd, uint8_t *block_data, uint8_t sector_address,
                                uint8_t block_in_sector_address, uint8_t auth_mode, const KeyMode &key) {
  return read_block(hnd, kBlockInSectorRead, block_data, block_in_sector_address, sector_address, auth_mode,
                    key);
}

VEL_STATUS BlockWriteHnd(VEL_HANDLE hnd, const uint8_t *block_data, uint8_t block_address, uint8_t auth_mode,
                         const KeyMode &key) {
  // The write uses the same layout as the read: the block number first, then zero.
  return write_block(hnd, kBlockWrite, block_data, block_address, 0, auth_mode, key);
}

VEL_STATUS BlockInSectorWriteHnd(VEL_HANDLE hnd, const uint8_t *block_data, uint8_t sector_address,
                                 uint8_t block_in_sector_address, uint8_t auth_mode, const KeyMode &key) {
  // The in-sector index is passed as b0 and the sector as b1, in the same order as the read.
  return write_block(hnd, kBlockInSectorWrite, block_data, block_in_sector_address, sector_address, auth_mode,
                     key);
}

}  // namespace orvex
