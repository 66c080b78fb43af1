// orvex card: the card in the reader's field, its type and UID; with --all every card in the field.
#include <CLI/CLI.hpp>
#include <memory>
#include <vector>

#include "card_layout.h"
#include "commands.h"
#include "failure.h"
#include "hex.h"
#include "reader.h"

namespace orvex_cli {
namespace {

nlohmann::json card_document(uint8_t type, std::span<const uint8_t> uid) {
  return {{"card_type", type}, {"card_type_name", card_type_name(type)}, {"uid", to_hex(uid)}};
}

void card(Context &context) {
  Reader reader(context.reader);
  uint8_t type = 0, uid[10] = {}, uid_size = 0;
  check(GetCardIdExM(reader.handle(), &type, uid, &uid_size), "cannot identify the card");
  const std::span<const uint8_t> id(uid, uid_size);
  context.out.result(card_document(type, id),
                     "card " + hex_byte(type) + " (" + card_type_name(type) + ")  UID " + to_hex(id));
}

// Every card in the field by anticollision: the reader's UID list, read as a length byte before
// each UID (the layout the reader sends), each card selected once to learn its type. Anticollision
// is switched off again whatever happens.
void all_cards(Context &context) {
  Reader reader(context.reader);
  const VEL_HANDLE h = reader.handle();
  check(EnableAntiCollM(h), "cannot switch anticollision on");
  struct Off {
    VEL_HANDLE h;
    ~Off() { DisableAntiCollM(h); }
  } off{h};
  uint8_t count = 0, size = 0;
  check(EnumCardsMM(h, &count, &size), "cannot enumerate the cards in the field");
  std::vector<uint8_t> list(size);
  check(ListCardsMM(h, list.data(), size), "cannot list the cards in the field");
  std::vector<std::span<const uint8_t>> uids;
  for (std::size_t at = 0; at < list.size() && list[at] > 0 && at + 1 + list[at] <= list.size(); at += 1 + list[at])
    uids.emplace_back(&list[at + 1], list[at]);
  std::size_t parsed = 0;
  for (const auto &u : uids) parsed += 1 + u.size();
  if (parsed != list.size() || uids.size() != count)
    throw Failure(VEL_COMMUNICATION_ERROR, "the reader's list of cards does not read as " + std::to_string(count) +
                                               " UIDs: " + to_hex(list));
  nlohmann::json cards = nlohmann::json::array();
  std::string text;
  for (const auto &uid : uids) {
    uint8_t type = 0;
    check(SelectCardMM(h, uid.data(), static_cast<uint8_t>(uid.size()), &type), "cannot select card " + to_hex(uid));
    check(DeslectCardM(h), "cannot deselect card " + to_hex(uid));
    cards.push_back(card_document(type, uid));
    text += "card " + hex_byte(type) + " (" + card_type_name(type) + ")  UID " + to_hex(uid) + "\n";
  }
  context.out.result({{"cards", cards}}, text);
}

}  // namespace

void add_card_commands(CLI::App &app, Context &context) {
  auto all = std::make_shared<bool>(false);
  auto *command = app.add_subcommand("card", "show the card in the reader's field: type and UID");
  command->add_flag("--all", *all, "every card in the field, found by anticollision");
  context.on(command, [all](Context &c) { *all ? all_cards(c) : card(c); });
}

}  // namespace orvex_cli
