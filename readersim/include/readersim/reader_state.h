// What the reader firmware keeps: who it is, what it has signalled, and the card in its field.
// Command handlers read and change this and nothing else; a command family that needs more state
// (stored keys, user data, EEPROM, clock, modes) adds its members here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "readersim/card.h"
#include "readersim/card_memory.h"
#include "readersim/faults.h"

namespace readersim {

struct Version {
  uint8_t major = 0;
  uint8_t minor = 0;
  bool operator==(const Version &) const = default;
};

struct Identity {
  uint32_t type = 0x01020304;
  uint32_t serial_number = 0x0000162E;
  std::array<uint8_t, 8> serial_description = {'S', 'I', 'M', '0', '0', '0', '0', '1'};
  Version hardware{1, 1};  // the host accepts only 1.1
  Version firmware{3, 7};
  uint8_t build = 42;
};

// One light and sound signal as the host asked for it.
struct Signal {
  uint8_t light_mode = 0;
  uint8_t sound_mode = 0;
  bool operator==(const Signal &) const = default;
};

// What the reader keeps about itself and the host may change (commands 0x12, 0x1B, 0x1C, 0x27,
// 0x28, 0x31 to 0x36, 0x3D, 0x3E, 0x42, 0x43).
struct Settings {
  static constexpr std::size_t kEepromSize = 1024;
  using Password = std::array<uint8_t, 8>;
  using Clock = std::array<uint8_t, 6>;

  // A reader leaves the factory with this password; the host changes it with the old one.
  Password password = {'0', '0', '0', '0', '0', '0', '0', '0'};
  bool keys_locked = false;
  uint16_t mode_word = 0;
  std::array<uint8_t, 16> user_data{};
  // The reader's clock in its own six bytes, as the host last set it; it does not run.
  Clock clock{};
  std::vector<uint8_t> eeprom = std::vector<uint8_t>(kEepromSize, 0xFF);
  std::array<uint8_t, 2> job_id{};
  // How the reader sends card identifiers on its own: flags (bit 0 a, bit 1 b), two bytes, a value.
  uint8_t send_flags = 0;
  uint8_t send_byte_a = 0;
  uint8_t send_byte_b = 0;
  uint32_t send_value = 0;
  // A fault the host sees as a refusal: the EEPROM answers busy (once, or until cleared).
  std::optional<Times> eeprom_busy;
};

// The lock, relay and red light as the host set them, oldest first, and the input/output lines
// the reader reports.
struct LineEvent {
  enum class Kind { kLock, kRelay, kRedLight };
  Kind kind;
  uint16_t value;
  bool operator==(const LineEvent &) const = default;
};
struct Lines {
  std::vector<LineEvent> events;
  std::array<uint8_t, 3> io{};
};

// Anticollision mode: the cards lying in the field beside the one the card commands reach, the
// position of that one among them, and the UID list of the last enumeration.
struct Field {
  std::vector<Card> beside;
  std::size_t slot = 0;
  bool anticollision = false;
  bool selected = false;
  std::vector<uint8_t> uid_list;
  uint8_t listed = 0;  // cards in uid_list
};

// The card-encryption job the reader runs once the host starts it.
struct EncryptionJob {
  bool running = false;
  std::array<uint8_t, 8> block{};
  uint16_t number = 0;
  uint32_t cards_made = 0;  // also the serial of the current card
  uint8_t jobs_started = 0;
  std::array<uint8_t, 8> salter_serial = {'S', 'A', 'L', 'T', '0', '0', '0', '1'};
};

struct ReaderState {
  Identity identity;
  std::vector<Signal> signals;  // every signal given, oldest first
  // The card the card commands reach: the one in the field (the first laid on when several lie
  // there), or in anticollision mode the selected one. Further cards are in field.beside.
  std::optional<Card> card;
  StoredKeys stored_keys;  // card keys by key index
  Settings settings;
  Lines lines;
  Field field;
  EncryptionJob job;
};

}  // namespace readersim
