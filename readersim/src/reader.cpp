/*
 * Simulates the reader's firmware on the byte level: bytes handed to receive pass through a
 * Receiver that cuts them into command frames and blocks, each frame or block is logged, checked,
 * run through the command table and answered, and the encoded answers pile up in output_ until
 * transmit hands them out. A command that announces a block is answered in two steps: on_frame
 * acknowledges it and saves the command in current_, then on_block runs it once the block has
 * arrived. Fault settings can drop input, stay silent, force an error code or reshape an answer.
 */
#include "readersim/reader.h"

#include <algorithm>
#include <stdexcept>

#include "readersim/field.h"

namespace readersim {

Reader::Reader() : commands_(standard_commands()) {}

void Reader::receive(std::span<const uint8_t> bytes) {
  // When the fault settings say the reader does not hear at the current baud rate, the whole chunk
  // is dropped before the receiver sees it, so no partial frame is kept.
  if (!faults_.hears_at(baud_rate_)) return;
  for (uint8_t byte : bytes) {
    auto unit = receiver_.take(byte);
    if (!unit) continue;
    if (unit->kind == Receiver::Unit::Kind::kFrame) {
      Frame frame;
      std::copy_n(unit->bytes.begin(), kFrameSize, frame.begin());
      on_frame(frame);
    } else {
      on_block(unit->bytes);
    }
  }
}

// Hands out at most out.size() pending bytes; the rest stays queued for the next call, so a short
// buffer loses nothing.
std::size_t Reader::transmit(std::span<uint8_t> out) {
  const std::size_t count = std::min(out.size(), output_.size());
  std::copy_n(output_.begin(), count, out.begin());
  output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(count));
  return count;
}

void Reader::line_idle() {
  receiver_.reset();
}

void Reader::set_rts(bool level) {
  // Only a high-to-low edge counts as a reset: it drops any half-received frame or block and every
  // unsent answer byte.
  if (rts_ && !level) {
    receiver_.reset();
    output_.clear();
    ++reset_count_;
  }
  rts_ = level;
}

// The field is cleared first, so the new card lies there alone, unlike add_card, which lays it
// beside the others.
void Reader::lay_card(Card card) {
  if (!valid_uid_size(card.uid.size())) throw std::invalid_argument("card UID must be 4, 7 or 10 bytes");
  clear_field(state_);
  add_card(std::move(card));
}

void Reader::add_card(Card card) {
  readersim::add_card(state_, std::move(card));
}

void Reader::remove_card() {
  clear_field(state_);
}

bool Reader::remove_card(std::span<const uint8_t> uid) {
  return readersim::remove_card(state_, uid);
}

void Reader::on_frame(const Frame &frame) {
  received_.push_back(Received{frame, {}});
  if (faults_.take_silence()) return;
  // A frame the firmware cannot trust is refused as a line fault, without running anything.
  auto command = parse_command(frame);
  // No command code can be trusted here, so the refusal carries 0 in its place.
  if (!command) return send(Reply::failure(error_code::kCommunicationError), 0);
  if (auto code = faults_.take_error()) return send(Reply::failure(*code), command->code);
  const CommandEntry *entry = commands_.find(command->code);
  if (!entry) return send(Reply::failure(error_code::kCommandNotSupported), command->code);
  // With no block announced, the command runs at once with an empty block.
  if (command->block_length == 0) return send(entry->execute(Request{*command, {}}, state_), command->code);
  if (command->block_length < kMinBlockSize)
    return send(Reply::failure(error_code::kCommunicationError), command->code);

  // A command with no acknowledge hook accepts the announced length as it stands.
  Reply first =
      entry->acknowledge ? entry->acknowledge(*command, state_) : Reply::acknowledge(command->block_length);
  if (first.kind == Reply::Kind::kResponse ||
      (first.kind == Reply::Kind::kAcknowledgement && first.length < kMinBlockSize))
    throw std::logic_error("a command's first answer to a block must acknowledge at least 2 bytes or refuse");
  send(first, command->code);
  if (first.kind == Reply::Kind::kError) return;
  // The command and its frame are kept so that on_block can run the command and log the block, and
  // the receiver then collects exactly the acknowledged length, which may differ from the
  // announced one.
  current_ = *command;
  current_frame_ = frame;
  receiver_.expect_block(first.length);
}

void Reader::on_block(std::span<const uint8_t> block) {
  // With an empty log the block is logged against the saved frame of its command.
  if (received_.empty()) received_.push_back(Received{current_frame_, {}});
  received_.back().block.assign(block.begin(), block.end());
  if (faults_.take_silence()) return;
  if (!checksum_holds(block)) return send(Reply::failure(error_code::kCommunicationError), current_.code);
  if (auto code = faults_.take_error()) return send(Reply::failure(*code), current_.code);
  const CommandEntry *entry = commands_.find(current_.code);
  if (!entry) return send(Reply::failure(error_code::kCommandNotSupported), current_.code);
  // The block's last byte is its checksum, so the command sees everything but that byte.
  send(entry->execute(Request{current_, block.first(block.size() - 1)}, state_), current_.code);
}

void Reader::send(const Reply &reply, uint8_t code) {
  // The block carries one checksum byte after its data, so 254 data bytes is the most that fits.
  if (reply.block.size() + 1 > kMaxBlockSize)
    throw std::logic_error("an answer block holds at most 254 data bytes");
  // empty_block sends a block holding only its checksum byte; the length counts that byte, e.g. 3
  // data bytes give a length of 4.
  const bool has_block = !reply.block.empty() || reply.empty_block;
  const auto block_length = static_cast<uint8_t>(has_block ? reply.block.size() + 1 : 0);
  Frame frame;
  switch (reply.kind) {
    case Reply::Kind::kAcknowledgement:
      frame = make_frame(kAckHeader, code, kAckTrailer, reply.length, reply.v0, reply.v1);
      break;
    case Reply::Kind::kResponse:
      frame = make_frame(kResponseHeader, code, kResponseTrailer, block_length, reply.v0, reply.v1);
      break;
    case Reply::Kind::kError:
      // An error frame carries the error code in the slot where other frames carry the command
      // code.
      frame = make_frame(kErrorHeader, reply.error, kErrorTrailer, block_length, reply.v0, reply.v1);
      break;
  }
  std::vector<uint8_t> answer(frame.begin(), frame.end());
  if (has_block) {
    auto block = make_block(reply.block);
    answer.insert(answer.end(), block.begin(), block.end());
  }
  // The fault settings may alter the encoded answer before it is queued.
  faults_.shape(answer, block_length);
  output_.insert(output_.end(), answer.begin(), answer.end());
}

}  // namespace readersim
