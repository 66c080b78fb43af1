// Access-control records on the card in the field, commands 0x50 to 0x5C. The reader finds the
// card and reads or writes its records itself; the host only sends and receives the records.
//
// No card: error 08 on every command, on the frame itself. A right number outside 1 to 9 (the card
// holds nine rights) is refused with error 0F (parameters), also before any block is taken. The set commands
// ask for the block length of their record whatever length the frame announced.
#include <algorithm>

#include "readersim/command_table.h"

namespace readersim {
namespace {

constexpr uint8_t kRightBlock = AccessRecords::kRightSize + 1;
constexpr uint8_t kValidityBlock = AccessRecords::kValiditySize + 1;
constexpr uint8_t kTotalBlock = 5;
constexpr uint8_t kCreditBlock = 15;

bool right_number_valid(uint8_t n) {
  return n >= 1 && n <= AccessRecords::kRightCount;
}

std::vector<uint8_t> le_bytes(uint32_t v, int count) {
  std::vector<uint8_t> out;
  for (int i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}

uint32_t le_value(std::span<const uint8_t> b) {
  uint32_t v = 0;
  for (std::size_t i = b.size(); i-- > 0;) v = v << 8 | b[i];
  return v;
}

// The set commands: the card and the right number are checked on the frame, so a refused command
// takes no block; otherwise the reader asks for the length of its record.
Reply ask_for(const ReaderState &state, uint8_t length) {
  return state.card ? Reply::acknowledge(length) : Reply::failure(error_code::kNoCard);
}
Reply acknowledge_right(const Command &c, const ReaderState &state) {
  if (state.card && !right_number_valid(c.p0)) return Reply::failure(error_code::kParametersError);
  return ask_for(state, kRightBlock);
}
Reply acknowledge_validity(const Command &, const ReaderState &state) {
  return ask_for(state, kValidityBlock);
}
Reply acknowledge_total(const Command &, const ReaderState &state) {
  return ask_for(state, kTotalBlock);
}
Reply acknowledge_credit(const Command &, const ReaderState &state) {
  return ask_for(state, kCreditBlock);
}

// Runs f on the card's records, or answers no card.
template <class F>
Reply on_card(ReaderState &state, F &&f) {
  if (!state.card) return Reply::failure(error_code::kNoCard);
  return f(state.card->access);
}

Reply set_right(const Request &r, ReaderState &state) {
  return on_card(state, [&](AccessRecords &a) {
    if (!right_number_valid(r.command.p0)) return Reply::failure(error_code::kParametersError);
    if (r.block.size() != AccessRecords::kRightSize) return Reply::failure(error_code::kCommunicationError);
    std::copy(r.block.begin(), r.block.end(), a.rights[r.command.p0 - 1].begin());
    return Reply::response();
  });
}

Reply get_right(const Request &r, ReaderState &state) {
  return on_card(state, [&](AccessRecords &a) {
    if (!right_number_valid(r.command.p0)) return Reply::failure(error_code::kParametersError);
    const auto &right = a.rights[r.command.p0 - 1];
    return Reply::response(0, 0, {right.begin(), right.end()});
  });
}

Reply set_validity(const Request &r, ReaderState &state) {
  return on_card(state, [&](AccessRecords &a) {
    if (r.block.size() != a.validity.size()) return Reply::failure(error_code::kCommunicationError);
    std::copy(r.block.begin(), r.block.end(), a.validity.begin());
    return Reply::response();
  });
}

Reply get_validity(const Request &, ReaderState &state) {
  return on_card(state, [](AccessRecords &a) {
    return Reply::response(0, 0, {a.validity.begin(), a.validity.end()});
  });
}

Reply set_card_type(const Request &r, ReaderState &state) {
  return on_card(state, [&](AccessRecords &a) {
    a.card_type = r.command.p0;
    return Reply::response();
  });
}

Reply get_card_type(const Request &, ReaderState &state) {
  return on_card(state, [](AccessRecords &a) { return Reply::response(a.card_type); });
}

Reply set_daily_duration(const Request &r, ReaderState &state) {
  return on_card(state, [&](AccessRecords &a) {
    a.daily_duration = static_cast<uint16_t>(r.command.p0 | r.command.p1 << 8);
    return Reply::response();
  });
}

Reply get_daily_duration(const Request &, ReaderState &state) {
  return on_card(state, [](AccessRecords &a) {
    return Reply::response(static_cast<uint8_t>(a.daily_duration),
                           static_cast<uint8_t>(a.daily_duration >> 8));
  });
}

Reply set_total_duration(const Request &r, ReaderState &state) {
  return on_card(state, [&](AccessRecords &a) {
    if (r.block.size() != kTotalBlock - 1) return Reply::failure(error_code::kCommunicationError);
    a.total_duration = le_value(r.block);
    return Reply::response();
  });
}

Reply get_total_duration(const Request &, ReaderState &state) {
  return on_card(state,
                 [](AccessRecords &a) { return Reply::response(0, 0, le_bytes(a.total_duration, 4)); });
}

Reply get_card_number(const Request &, ReaderState &state) {
  if (!state.card) return Reply::failure(error_code::kNoCard);
  const auto &uid = state.card->uid;
  const uint16_t number =
      state.card->access.card_number.value_or(static_cast<uint16_t>(uid[0] | uid[1] << 8));
  return Reply::response(0, 0, le_bytes(number, 2));
}

// The credit comes back behind one unused byte; the period's bytes are kept as they were sent.
Reply get_credit(const Request &, ReaderState &state) {
  return on_card(state, [](AccessRecords &a) {
    std::vector<uint8_t> block{0};
    const auto credit = le_bytes(a.credit, 4);
    block.insert(block.end(), credit.begin(), credit.end());
    block.insert(block.end(), a.credit_period.begin(), a.credit_period.end());
    return Reply::response(0, 0, block);
  });
}

Reply set_credit(const Request &r, ReaderState &state) {
  return on_card(state, [&](AccessRecords &a) {
    if (r.block.size() != kCreditBlock - 1) return Reply::failure(error_code::kCommunicationError);
    a.credit = le_value(r.block.first(4));
    std::copy(r.block.begin() + 4, r.block.end(), a.credit_period.begin());
    return Reply::response();
  });
}

}  // namespace

void register_access_records(CommandTable &table) {
  table.add(0x50, set_right, acknowledge_right);
  table.add(0x51, get_right);
  table.add(0x52, set_validity, acknowledge_validity);
  table.add(0x53, get_validity);
  table.add(0x54, set_card_type);
  table.add(0x55, get_card_type);
  table.add(0x56, set_daily_duration);
  table.add(0x57, get_daily_duration);
  table.add(0x58, set_total_duration, acknowledge_total);
  table.add(0x59, get_total_duration);
  table.add(0x5A, get_card_number);
  table.add(0x5B, get_credit);
  table.add(0x5C, set_credit, acknowledge_credit);
}

}  // namespace readersim
