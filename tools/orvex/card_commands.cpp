// orvex card: the card in the reader's field, its type and UID.
#include <CLI/CLI.hpp>

#include "card_layout.h"
#include "commands.h"
#include "failure.h"
#include "hex.h"
#include "reader.h"

namespace orvex_cli {
namespace {

nlohmann::json card_document(uint8_t type, std::span<const uint8_t> uid) {
  return {{"type", type}, {"type_name", card_type_name(type)}, {"uid", to_hex(uid)}};
}

void card(Context &context) {
  Reader reader(context.reader);
  uint8_t type = 0, uid[10] = {}, uid_size = 0;
  check(GetCardIdExM(reader.handle(), &type, uid, &uid_size), "cannot identify the card");
  const std::span<const uint8_t> id(uid, uid_size);
  context.out.result(card_document(type, id),
                     "card " + hex_byte(type) + " (" + card_type_name(type) + ")  UID " + to_hex(id));
}

}  // namespace

void add_card_commands(CLI::App &app, Context &context) {
  context.on(app.add_subcommand("card", "show the card in the reader's field: type and UID"), card);
}

}  // namespace orvex_cli
