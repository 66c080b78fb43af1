// The reader's own settings: mode word, user data, stored card keys and their lock, clock,
// password, EEPROM, job identifier, the card-identifier send configuration, and the lock, relay,
// input/output lines and red light.
//
// Password-guarded commands (keys lock and unlock, clock, password change, EEPROM write, job
// identifier) refuse a wrong password with 78. A key write while the keys are locked is refused
// with 76; locking locked keys gives 76, unlocking unlocked ones 77. EEPROM transfers above 128
// bytes give 10, beyond the end of the EEPROM 06, and while the busy fault is armed 7B. A block of
// another length than its command carries gives 0F.
#include <algorithm>

#include "readersim/command_table.h"

namespace readersim {
namespace {

namespace refusal {
constexpr uint8_t kChecksumError = 0x02;
constexpr uint8_t kMaxAddressExceeded = 0x06;
constexpr uint8_t kMaxKeyIndexExceeded = 0x07;
constexpr uint8_t kMaxSizeExceeded = 0x10;
constexpr uint8_t kKeysLocked = 0x76;
constexpr uint8_t kKeysUnlocked = 0x77;
constexpr uint8_t kWrongPassword = 0x78;
constexpr uint8_t kEepromBusy = 0x7B;
}  // namespace refusal

constexpr std::size_t kPasswordSize = 8;
constexpr std::size_t kMaxEepromTransfer = 128;
constexpr std::size_t kEepromHeader = 8;

uint32_t le32(std::span<const uint8_t> b) {
  return b[0] | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

bool password_holds(const ReaderState &state, std::span<const uint8_t> given) {
  return std::equal(state.settings.password.begin(), state.settings.password.end(), given.begin());
}

// Runs f when the block holds exactly `size` bytes and starts (at `at`) with the right password.
template <class F>
Reply guarded(const Request &r, ReaderState &state, std::size_t size, std::size_t at, F &&f) {
  if (r.block.size() != size) return Reply::failure(error_code::kParametersError);
  if (!password_holds(state, r.block.subspan(at, kPasswordSize)))
    return Reply::failure(refusal::kWrongPassword);
  return f();
}

Reply mode_read(const Request &, ReaderState &state) {
  const uint16_t w = state.settings.mode_word;
  return Reply::response(0, 0, {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)});
}

// The word is the block's first two bytes; the rest of the block is not looked at.
Reply mode_write(const Request &r, ReaderState &state) {
  if (r.block.size() < 2) return Reply::failure(error_code::kParametersError);
  state.settings.mode_word = static_cast<uint16_t>(r.block[0] | r.block[1] << 8);
  return Reply::response();
}

Reply user_data_read(const Request &, ReaderState &state) {
  const auto &d = state.settings.user_data;
  return Reply::response(0, 0, std::vector<uint8_t>(d.begin(), d.end()));
}

Reply user_data_write(const Request &r, ReaderState &state) {
  if (r.block.size() != state.settings.user_data.size()) return Reply::failure(error_code::kParametersError);
  std::copy(r.block.begin(), r.block.end(), state.settings.user_data.begin());
  return Reply::response();
}

Reply key_write(const Request &r, ReaderState &state) {
  if (r.block.size() != CardKey{}.size()) return Reply::failure(error_code::kParametersError);
  if (r.command.p0 >= StoredKeys::kCount) return Reply::failure(refusal::kMaxKeyIndexExceeded);
  if (state.settings.keys_locked) return Reply::failure(refusal::kKeysLocked);
  std::copy(r.block.begin(), r.block.end(), state.stored_keys.keys[r.command.p0].begin());
  return Reply::response();
}

Reply keys_lock(const Request &r, ReaderState &state) {
  return guarded(r, state, kPasswordSize, 0, [&] {
    if (state.settings.keys_locked) return Reply::failure(refusal::kKeysLocked);
    state.settings.keys_locked = true;
    return Reply::response();
  });
}

Reply keys_unlock(const Request &r, ReaderState &state) {
  return guarded(r, state, kPasswordSize, 0, [&] {
    if (!state.settings.keys_locked) return Reply::failure(refusal::kKeysUnlocked);
    state.settings.keys_locked = false;
    return Reply::response();
  });
}

Reply clock_read(const Request &, ReaderState &state) {
  const auto &c = state.settings.clock;
  return Reply::response(0, 0, std::vector<uint8_t>(c.begin(), c.end()));
}

Reply clock_write(const Request &r, ReaderState &state) {
  return guarded(r, state, kPasswordSize + Settings::Clock{}.size(), 0, [&] {
    std::copy_n(r.block.begin() + kPasswordSize, state.settings.clock.size(), state.settings.clock.begin());
    return Reply::response();
  });
}

Reply password_change(const Request &r, ReaderState &state) {
  return guarded(r, state, 2 * kPasswordSize, 0, [&] {
    std::copy_n(r.block.begin() + kPasswordSize, kPasswordSize, state.settings.password.begin());
    return Reply::response();
  });
}

Reply job_id(const Request &r, ReaderState &state) {
  return guarded(r, state, 2 + kPasswordSize, 2, [&] {
    std::copy_n(r.block.begin(), 2, state.settings.job_id.begin());
    return Reply::response();
  });
}

// The EEPROM refusals common to both directions, from the block's address and size; 0 when none.
uint8_t eeprom_refusal(const Request &r, ReaderState &state, std::size_t fixed) {
  if (r.block.size() < kEepromHeader) return error_code::kParametersError;
  const uint32_t address = le32(r.block), size = le32(r.block.subspan(4));
  if (size > kMaxEepromTransfer) return refusal::kMaxSizeExceeded;
  if (r.block.size() != fixed + size) return error_code::kParametersError;
  if (address > state.settings.eeprom.size() - size) return refusal::kMaxAddressExceeded;
  auto &busy = state.settings.eeprom_busy;
  if (busy) {
    if (*busy == Times::kOnce) busy.reset();
    return refusal::kEepromBusy;
  }
  return 0;
}

Reply eeprom_read(const Request &r, ReaderState &state) {
  if (uint8_t code = eeprom_refusal(r, state, kEepromHeader)) return Reply::failure(code);
  const auto from = state.settings.eeprom.begin() + le32(r.block);
  return Reply::response(0, 0, std::vector<uint8_t>(from, from + le32(r.block.subspan(4))));
}

Reply eeprom_write(const Request &r, ReaderState &state) {
  if (uint8_t code = eeprom_refusal(r, state, kEepromHeader + kPasswordSize)) return Reply::failure(code);
  if (!password_holds(state, r.block.subspan(kEepromHeader))) return Reply::failure(refusal::kWrongPassword);
  const auto data = r.block.subspan(kEepromHeader + kPasswordSize);
  std::copy(data.begin(), data.end(), state.settings.eeprom.begin() + le32(r.block));
  return Reply::response();
}

// The send configuration is guarded by a checksum of its own over the flags (parameter 0) and the
// six bytes before it.
uint8_t config_checksum(uint8_t flags, std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) flags ^= b;
  return static_cast<uint8_t>(flags + 7);
}

Reply send_config_set(const Request &r, ReaderState &state) {
  if (r.block.size() < 7) return Reply::failure(error_code::kParametersError);
  if (config_checksum(r.command.p0, r.block.first(6)) != r.block[6])
    return Reply::failure(refusal::kChecksumError);
  auto &s = state.settings;
  s.send_flags = r.command.p0 & 0x03;
  s.send_byte_a = r.block[0];
  s.send_byte_b = r.block[1];
  s.send_value = le32(r.block.subspan(2));
  return Reply::response();
}

Reply send_config_get(const Request &, ReaderState &state) {
  const auto &s = state.settings;
  std::vector<uint8_t> b = {s.send_flags,
                            s.send_byte_a,
                            s.send_byte_b,
                            static_cast<uint8_t>(s.send_value),
                            static_cast<uint8_t>(s.send_value >> 8),
                            static_cast<uint8_t>(s.send_value >> 16),
                            static_cast<uint8_t>(s.send_value >> 24)};
  b.push_back(config_checksum(0, b));
  return Reply::response(0, 0, std::move(b));
}

Reply line(ReaderState &state, LineEvent::Kind kind, uint16_t value) {
  state.lines.events.push_back(LineEvent{kind, value});
  return Reply::response();
}

Reply lock_on(const Request &r, ReaderState &state) {
  return line(state, LineEvent::Kind::kLock, static_cast<uint16_t>(r.command.p0 | r.command.p1 << 8));
}

Reply relay_state(const Request &r, ReaderState &state) {
  return line(state, LineEvent::Kind::kRelay, r.command.p0);
}

Reply red_light(const Request &r, ReaderState &state) {
  return line(state, LineEvent::Kind::kRedLight, r.command.p0);
}

Reply io_state(const Request &, ReaderState &state) {
  return Reply::response(0, 0, std::vector<uint8_t>(state.lines.io.begin(), state.lines.io.end()));
}

}  // namespace

void register_reader_config(CommandTable &table) {
  table.add(0x42, mode_read);
  table.add(0x43, mode_write);
  table.add(0x1B, user_data_read);
  table.add(0x1C, user_data_write);
  table.add(0x12, key_write);
  table.add(0x27, keys_lock);
  table.add(0x28, keys_unlock);
  table.add(0x31, clock_read);
  table.add(0x32, clock_write);
  table.add(0x33, password_change);
  table.add(0x34, eeprom_read);
  table.add(0x35, eeprom_write);
  table.add(0x36, job_id);
  table.add(0x3D, send_config_set);
  table.add(0x3E, send_config_get);
  table.add(0x60, lock_on);
  table.add(0x61, relay_state);
  table.add(0x62, io_state);
  table.add(0x71, red_light);
}

}  // namespace readersim
