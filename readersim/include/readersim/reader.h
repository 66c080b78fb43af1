// The reader firmware: takes the bytes the host writes, in whatever pieces they arrive, runs the
// commands they carry and queues its answers for the host to read. Not thread-safe; the hosts
// (SharedReader) serialise access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "readersim/command_table.h"
#include "readersim/faults.h"
#include "readersim/frame.h"
#include "readersim/reader_state.h"
#include "readersim/receiver.h"

namespace readersim {

// One command as it arrived: the raw frame and, if one followed, the raw block with its checksum.
struct Received {
  Frame frame{};
  std::vector<uint8_t> block;
};

class Reader {
 public:
  Reader();

  // --- the line ---
  // Bytes written by the host.
  void receive(std::span<const uint8_t> bytes);
  // Moves up to out.size() pending answer bytes into out; returns how many.
  std::size_t transmit(std::span<uint8_t> out);
  std::size_t pending() const { return output_.size(); }
  // The host discarded what it had not yet read.
  void drop_pending_output() { output_.clear(); }
  // The line has been quiet longer than the firmware waits inside a frame or block: a partial
  // frame or block is dropped and the reader waits for a command frame again.
  void line_idle();
  // Whether a frame has begun arriving or an acknowledged block is still awaited.
  bool receiving() const { return receiver_.busy(); }

  void set_baud_rate(uint32_t baud_rate) { baud_rate_ = baud_rate; }
  uint32_t baud_rate() const { return baud_rate_; }
  // Raising RTS and lowering it again resets the reader: partial input and pending output are lost.
  void set_rts(bool level);
  bool rts() const { return rts_; }
  unsigned reset_count() const { return reset_count_; }

  // --- the firmware's state ---
  ReaderState &state() { return state_; }
  const ReaderState &state() const { return state_; }
  Identity &identity() { return state_.identity; }
  // Lays a card on the reader, replacing every card there. Throws std::invalid_argument for a UID
  // that is not 4, 7 or 10 bytes long.
  void lay_card(Card card);
  // Lays a card beside those already there (anticollision tells them apart). Throws
  // std::invalid_argument for a UID that is not 4, 7 or 10 bytes long or is already in the field.
  void add_card(Card card);
  // Takes every card off.
  void remove_card();
  // Takes the card with this UID off; false when no card in the field has it.
  bool remove_card(std::span<const uint8_t> uid);
  const std::vector<Signal> &signals() const { return state_.signals; }

  // Every command received since the log was cleared, oldest first, including refused ones.
  const std::vector<Received> &received() const { return received_; }
  void clear_received() { received_.clear(); }

  Faults &faults() { return faults_; }
  const Faults &faults() const { return faults_; }
  // This reader's own copy of the commands; tests may add or replace handlers.
  CommandTable &commands() { return commands_; }

 private:
  void on_frame(const Frame &frame);
  void on_block(std::span<const uint8_t> block);
  void send(const Reply &reply, uint8_t code);

  ReaderState state_;
  CommandTable commands_;
  Faults faults_;
  Receiver receiver_;
  std::deque<uint8_t> output_;
  std::vector<Received> received_;
  Command current_{};  // the command whose block is awaited
  Frame current_frame_{};
  uint32_t baud_rate_ = 9600;
  bool rts_ = false;
  unsigned reset_count_ = 0;
};

}  // namespace readersim
