// Misbehaviour a test can ask of the reader. Each fault is armed either for the next answer only
// (Times::kOnce, spent when it has taken effect) or until cleared (Times::kAlways); arming a fault
// again replaces its earlier setting. An "answer" is one answer frame with its block, if any: an
// acknowledgement counts as one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace readersim {

enum class Times { kOnce, kAlways };

class Faults {
 public:
  // Takes commands but answers nothing and executes nothing, as a reader that has hung.
  void silence(Times times);
  // Hears and answers only at this line speed; at any other the line carries noise it ignores.
  void answer_only_at(uint32_t baud_rate);
  // Sends only the first `bytes` bytes of an answer (frame and block together).
  void truncate(std::size_t bytes, Times times);
  // Spoils the checksum of the answer frame.
  void corrupt_frame_checksum(Times times);
  // Spoils the checksum of the block after an answer; an answer without a block is left alone
  // and does not spend a one-time fault.
  void corrupt_block_checksum(Times times);
  // Echoes another command code in acknowledgements and responses (checksum kept right).
  void wrong_echo(Times times);
  // Refuses each command with an error frame carrying `code`, without executing it.
  void answer_error(uint8_t code, Times times);
  // Disarms every fault.
  void clear();

  bool any() const;

  // --- used by the reader ---
  // Whether the reader hears and answers at this line speed.
  bool hears_at(uint32_t baud_rate) const;
  // Whether the command just received goes unanswered; spends a one-time silence.
  bool take_silence();
  // The error code to answer the command just received with instead; spends a one-time fault.
  std::optional<uint8_t> take_error();
  // Applies the answer-shaping faults to one answer (frame bytes then block bytes); block_size is
  // the length of the block part, 0 for none.
  void shape(std::vector<uint8_t> &answer, std::size_t block_size);

 private:
  struct Armed {
    Times times = Times::kOnce;
    std::size_t value = 0;
  };
  // Whether the fault is armed; spends it when it was armed once.
  static bool take(std::optional<Armed> &fault);

  std::optional<Armed> silence_;
  std::optional<uint32_t> only_baud_rate_;
  std::optional<Armed> truncate_;
  std::optional<Armed> corrupt_frame_;
  std::optional<Armed> corrupt_block_;
  std::optional<Armed> wrong_echo_;
  std::optional<Armed> error_;
};

}  // namespace readersim
