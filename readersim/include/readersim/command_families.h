// Every command family of the firmware, one line each. A new family is a source file defining
// register_<name>(CommandTable &) and one line here.
#pragma once

#define READERSIM_COMMAND_FAMILIES(X) \
  X(identity)                         \
  X(card_id)                          \
  X(card_memory)                      \
  X(access_records)                   \
  X(reader_config)                    \
  X(anticollision)                    \
  X(card_encryption)
