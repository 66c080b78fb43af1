/* The exported operations, each described once.
 *
 *   ORVEX_OP(name, handle_name, (parameters), (arguments))
 *       name(parameters) on the implicit reader and handle_name(VEL_HANDLE, parameters),
 *       both forwarding to the worker nameHnd(VEL_HANDLE, parameters).
 *   ORVEX_OP0(name, handle_name)            the same for an operation without parameters.
 *   ORVEX_KEYED(name, (parameters), (arguments))
 *       a card-memory operation in its four key modes: name(..., key_index), name_AKM1(...),
 *       name_AKM2(...), name_PK(..., provided_key) and their M forms, all forwarding to
 *       nameHnd(VEL_HANDLE, parameters, key mode).
 *   ORVEX_SOLO(return type, name, (parameters))  an export with no handle form, written by hand.
 *
 * orvex.h declares every one of these exports as a plain prototype; the library is built from this
 * table and checks each prototype of orvex.h against it. The includer defines the four macros; this
 * file has no include guard on purpose. */

/* Strips the parentheses of a parameter or argument list in an expansion: ORVEX_UNPACK (a, b) is
 * a, b. */
#ifndef ORVEX_UNPACK
#define ORVEX_UNPACK(...) __VA_ARGS__
#endif

/* Reader records and device list */
ORVEX_SOLO(VEL_STATUS, ReaderOpen, (void))
ORVEX_SOLO(VEL_STATUS, ReaderOpenM, (VEL_HANDLE *hnd))
ORVEX_OP0(ReaderReset, ReaderResetM)
ORVEX_OP0(ReaderClose, ReaderCloseM)
ORVEX_SOLO(VEL_STATUS, ReaderList_UpdateAndGetCount, (uint32_t *count))
ORVEX_SOLO(VEL_STATUS, ReaderList_GetSerialByIndex, (int32_t index, uint32_t *serial))
ORVEX_SOLO(VEL_STATUS, ReaderList_GetSerialDescriptionByIndex, (int32_t index, uint8_t *serial_description))
ORVEX_SOLO(VEL_STATUS, ReaderList_GetTypeByIndex, (int32_t index, uint32_t *reader_type))
ORVEX_SOLO(VEL_STATUS, ReaderList_GetFTDISerialByIndex, (int32_t index, char **ftdi_serial))
ORVEX_SOLO(VEL_STATUS, ReaderList_GetFTDIDescriptionByIndex, (int32_t index, char **ftdi_description))
ORVEX_SOLO(VEL_STATUS, ReaderList_OpenByIndex, (int32_t index, VEL_HANDLE *hnd))
ORVEX_SOLO(VEL_STATUS, ReaderList_OpenBySerial, (uint32_t serial, uint32_t reserved))

/* Status text and error detail; library version */
ORVEX_SOLO(char *, VEL_Status2String, (VEL_STATUS status))
ORVEX_SOLO(void, error_get, (uint8_t *buffer, uint32_t *length))
ORVEX_SOLO(uint32_t, GetDllVersion, (void))

/* Reader identification and signalling */
ORVEX_OP(GetReaderType, GetReaderTypeM, (uint32_t *reader_type), (reader_type))
ORVEX_OP(GetReaderSerialNumber, GetReaderSerialNumberM, (uint32_t *serial_number), (serial_number))
ORVEX_OP(GetReaderSerialDescription, GetReaderSerialDescriptionM, (uint8_t *serial_description),
         (serial_description))
ORVEX_OP(GetReaderHardwareVersion, GetReaderHardwareVersionM, (uint8_t *version_major, uint8_t *version_minor),
         (version_major, version_minor))
ORVEX_OP(GetReaderFirmwareVersion, GetReaderFirmwareVersionM, (uint8_t *version_major, uint8_t *version_minor),
         (version_major, version_minor))
ORVEX_OP(GetBuildNumber, GetBuildNumberM, (uint8_t *build), (build))
ORVEX_OP(ReaderUISignal, ReaderUISignalM, (uint8_t light_mode, uint8_t sound_mode), (light_mode, sound_mode))
ORVEX_OP0(ReaderSoftRestart, ReaderSoftRestartM)

/* Reader configuration */
ORVEX_OP(GetReaderProMode, GetReaderProModeM, (uint32_t *pro_mode, uint32_t *pro_mode_word),
         (pro_mode, pro_mode_word))
ORVEX_OP(SetReaderProMode, SetReaderProModeM, (uint32_t pro_mode_word), (pro_mode_word))
ORVEX_OP(SetReaderSerialDescription, SetReaderSerialDescriptionM, (const uint8_t *serial_description),
         (serial_description))
ORVEX_OP(ReadUserData, ReadUserDataM, (uint8_t *user_data), (user_data))
ORVEX_OP(WriteUserData, WriteUserDataM, (const uint8_t *user_data), (user_data))
ORVEX_OP(ReaderKeyWrite, ReaderKeyWriteM, (const uint8_t *key, uint8_t key_index), (key, key_index))
ORVEX_OP(ReaderKeysLock, ReaderKeysLockM, (const uint8_t *password), (password))
ORVEX_OP(ReaderKeysUnlock, ReaderKeysUnlockM, (const uint8_t *password), (password))
ORVEX_OP(GetReaderTime, GetReaderTimeM, (uint8_t *reader_time), (reader_time))
ORVEX_OP(SetReaderTime, SetReaderTimeM, (const uint8_t *password, const uint8_t *reader_time),
         (password, reader_time))
ORVEX_OP(ChangeReaderPassword, ChangeReaderPasswordM,
         (const uint8_t *old_password, const uint8_t *new_password), (old_password, new_password))
ORVEX_OP(ReaderEepromRead, ReaderEepromReadM, (uint8_t *data, uint32_t address, uint32_t size),
         (data, address, size))
ORVEX_OP(ReaderEepromWrite, ReaderEepromWriteM,
         (const uint8_t *data, uint32_t address, uint32_t size, const uint8_t *password),
         (data, address, size, password))
ORVEX_OP(ChangeReaderJobId, ChangeReaderJobIdM, (const uint8_t *job_id, const uint8_t *password),
         (job_id, password))
ORVEX_OP(SetAsyncCardIdSendConfig, SetAsyncCardIdSendConfigM,
         (uint8_t config_flag_a, uint8_t config_flag_b, uint8_t config_byte_a, uint8_t config_byte_b,
          uint32_t config_value),
         (config_flag_a, config_flag_b, config_byte_a, config_byte_b, config_value))
ORVEX_OP(GetAsyncCardIdSendConfig, GetAsyncCardIdSendConfigM,
         (uint8_t *config_flag_a, uint8_t *config_flag_b, uint8_t *config_byte_a, uint8_t *config_byte_b,
          uint32_t *config_value),
         (config_flag_a, config_flag_b, config_byte_a, config_byte_b, config_value))
ORVEX_OP(VelLamLockOn, VelLamLockOnM, (uint16_t lock_value), (lock_value))
ORVEX_OP(VelLamRelayState, VelLamRelayStateM, (uint8_t relay_state), (relay_state))
ORVEX_OP(VelLamGetIoState, VelLamGetIoStateM, (uint8_t *io_state_0, uint8_t *io_state_1, uint8_t *io_state_2),
         (io_state_0, io_state_1, io_state_2))
ORVEX_OP(VelRedLightControl, VelRedLightControlM, (uint8_t light_on), (light_on))

/* Card identification */
ORVEX_OP(GetCardId, GetCardIdM, (uint8_t *card_type, uint32_t *card_serial), (card_type, card_serial))
ORVEX_OP(GetCardIdEx, GetCardIdExM, (uint8_t *card_type, uint8_t *uid, uint8_t *uid_size),
         (card_type, uid, uid_size))
ORVEX_OP(GetKestraCardType, GetKestraCardTypeM, (uint8_t *card_type), (card_type))

/* Card memory: blocks and linear data, value blocks, sector trailers */
ORVEX_KEYED(BlockRead, (uint8_t *block_data, uint8_t block_address, uint8_t auth_mode),
            (block_data, block_address, auth_mode))
ORVEX_KEYED(BlockInSectorRead,
            (uint8_t *block_data, uint8_t sector_address, uint8_t block_in_sector_address, uint8_t auth_mode),
            (block_data, sector_address, block_in_sector_address, auth_mode))
ORVEX_KEYED(BlockWrite, (const uint8_t *block_data, uint8_t block_address, uint8_t auth_mode),
            (block_data, block_address, auth_mode))
ORVEX_KEYED(BlockInSectorWrite,
            (const uint8_t *block_data, uint8_t sector_address, uint8_t block_in_sector_address, uint8_t auth_mode),
            (block_data, sector_address, block_in_sector_address, auth_mode))
ORVEX_KEYED(LinearRead,
            (uint8_t *linear_data, uint16_t linear_address, uint16_t linear_length, uint16_t *bytes_done,
             uint8_t auth_mode),
            (linear_data, linear_address, linear_length, bytes_done, auth_mode))
ORVEX_KEYED(LinearWrite,
            (const uint8_t *linear_data, uint16_t linear_address, uint16_t linear_length, uint16_t *bytes_done,
             uint8_t auth_mode),
            (linear_data, linear_address, linear_length, bytes_done, auth_mode))
ORVEX_KEYED(LinearFormatCard,
            (const uint8_t *new_key_a, uint8_t data_access, uint8_t trailer_access, uint8_t trailer_byte9,
             const uint8_t *new_key_b, uint8_t *sectors_formatted, uint8_t auth_mode),
            (new_key_a, data_access, trailer_access, trailer_byte9, new_key_b, sectors_formatted, auth_mode))
ORVEX_KEYED(ValueBlockRead, (int32_t *value, uint8_t *value_address, uint8_t block_address, uint8_t auth_mode),
            (value, value_address, block_address, auth_mode))
ORVEX_KEYED(ValueBlockInSectorRead,
            (int32_t *value, uint8_t *value_address, uint8_t sector_address, uint8_t block_in_sector_address,
             uint8_t auth_mode),
            (value, value_address, sector_address, block_in_sector_address, auth_mode))
ORVEX_KEYED(ValueBlockWrite, (int32_t value, uint8_t value_address, uint8_t block_address, uint8_t auth_mode),
            (value, value_address, block_address, auth_mode))
ORVEX_KEYED(ValueBlockInSectorWrite,
            (int32_t value, uint8_t value_address, uint8_t sector_address, uint8_t block_in_sector_address,
             uint8_t auth_mode),
            (value, value_address, sector_address, block_in_sector_address, auth_mode))
ORVEX_KEYED(ValueBlockIncrement, (uint32_t delta, uint8_t block_address, uint8_t auth_mode),
            (delta, block_address, auth_mode))
ORVEX_KEYED(ValueBlockInSectorIncrement,
            (uint32_t delta, uint8_t sector_address, uint8_t block_in_sector_address, uint8_t auth_mode),
            (delta, sector_address, block_in_sector_address, auth_mode))
ORVEX_KEYED(ValueBlockDecrement, (uint32_t delta, uint8_t block_address, uint8_t auth_mode),
            (delta, block_address, auth_mode))
ORVEX_KEYED(ValueBlockInSectorDecrement,
            (uint32_t delta, uint8_t sector_address, uint8_t block_in_sector_address, uint8_t auth_mode),
            (delta, sector_address, block_in_sector_address, auth_mode))
ORVEX_KEYED(SectorTrailerWrite,
            (uint8_t addressing_mode, uint8_t trailer_address, const uint8_t *new_key_a, uint8_t block0_access,
             uint8_t block1_access, uint8_t block2_access, uint8_t trailer_access, uint8_t trailer_byte9,
             const uint8_t *new_key_b, uint8_t auth_mode),
            (addressing_mode, trailer_address, new_key_a, block0_access, block1_access, block2_access,
             trailer_access, trailer_byte9, new_key_b, auth_mode))
ORVEX_KEYED(SectorTrailerWriteUnsafe,
            (uint8_t addressing_mode, uint8_t trailer_address, const uint8_t *trailer_bytes, uint8_t auth_mode),
            (addressing_mode, trailer_address, trailer_bytes, auth_mode))

/* Anticollision and card selection; four handle forms end in MM */
ORVEX_OP0(EnableAntiColl, EnableAntiCollM)
ORVEX_OP0(DisableAntiColl, DisableAntiCollM)
ORVEX_OP(EnumCards, EnumCardsMM, (uint8_t *card_count, uint8_t *list_size), (card_count, list_size))
ORVEX_OP(ListCards, ListCardsMM, (uint8_t *uid_list, uint8_t list_size), (uid_list, list_size))
ORVEX_OP(SelectCard, SelectCardMM, (const uint8_t *uid, uint8_t uid_size, uint8_t *card_type),
         (uid, uid_size, card_type))
ORVEX_OP0(DeslectCard, DeslectCardM)
ORVEX_OP(GetAntiCollStatus, GetAntiCollStatusMM, (uint8_t *anticoll_enabled, uint8_t *card_selected),
         (anticoll_enabled, card_selected))

/* Card encryption job */
ORVEX_OP(CardEncryption_Initialize, CardEncryption_InitializeM,
         (const uint8_t *job_block, uint16_t job_number), (job_block, job_number))
ORVEX_OP(CardEncryption_GetNextEncryptedCard, CardEncryption_GetNextEncryptedCardM,
         (uint32_t valid_from, uint32_t valid_until, uint8_t *card_text),
         (valid_from, valid_until, card_text))
ORVEX_OP(CardEncryption_GetActualCardSN, CardEncryption_GetActualCardSNM,
         (uint32_t *card_sn, uint32_t *card_sn_low15), (card_sn, card_sn_low15))
ORVEX_OP(CardEncryption_GetJobSN, CardEncryption_GetJobSNM, (uint32_t *job_sn), (job_sn))
ORVEX_OP(CardEncryption_GetSalterSN, CardEncryption_GetSalterSNM, (uint8_t *salter_sn, uint8_t *salter_byte),
         (salter_sn, salter_byte))

/* Access-control card records */
ORVEX_OP(tam_set_right_record, tam_set_right_recordM,
         (uint8_t record_number, uint16_t first_reader, uint16_t last_reader, uint8_t start_hour,
          uint8_t start_minute, uint8_t end_hour, uint8_t end_minute, const uint8_t *day_flags),
         (record_number, first_reader, last_reader, start_hour, start_minute, end_hour, end_minute,
          day_flags))
ORVEX_OP(tam_get_right_record, tam_get_right_recordM,
         (uint8_t record_number, uint16_t *first_reader, uint16_t *last_reader, uint8_t *start_hour,
          uint8_t *start_minute, uint8_t *end_hour, uint8_t *end_minute, uint8_t *day_flags),
         (record_number, first_reader, last_reader, start_hour, start_minute, end_hour, end_minute,
          day_flags))
ORVEX_OP(tam_erase_right_record, tam_erase_right_recordM, (uint8_t record_number), (record_number))
ORVEX_OP(tam_set_validate_record, tam_set_validate_recordM,
         (uint8_t begin_year, uint8_t begin_month, uint8_t begin_day, uint8_t begin_hour,
          uint8_t begin_minute, uint8_t end_year, uint8_t end_month, uint8_t end_day, uint8_t end_hour,
          uint8_t end_minute),
         (begin_year, begin_month, begin_day, begin_hour, begin_minute, end_year, end_month, end_day,
          end_hour, end_minute))
ORVEX_OP(tam_get_validate_record, tam_get_validate_recordM,
         (uint8_t *begin_year, uint8_t *begin_month, uint8_t *begin_day, uint8_t *begin_hour,
          uint8_t *begin_minute, uint8_t *end_year, uint8_t *end_month, uint8_t *end_day,
          uint8_t *end_hour, uint8_t *end_minute),
         (begin_year, begin_month, begin_day, begin_hour, begin_minute, end_year, end_month, end_day,
          end_hour, end_minute))
ORVEX_OP(tam_set_card_type, tam_set_card_typeM, (uint8_t card_type), (card_type))
ORVEX_OP(tam_get_card_type, tam_get_card_typeM, (uint8_t *card_type), (card_type))
ORVEX_OP(tam_set_card_daily_duration, tam_set_card_daily_durationM, (uint16_t duration), (duration))
ORVEX_OP(tam_get_card_daily_duration, tam_get_card_daily_durationM, (uint16_t *duration), (duration))
ORVEX_OP(tam_set_card_total_duration, tam_set_card_total_durationM, (uint32_t duration), (duration))
ORVEX_OP(tam_get_card_total_duration, tam_get_card_total_durationM, (uint32_t *duration), (duration))
ORVEX_OP(tam_get_card_number, tam_get_card_numberM, (uint32_t *card_number), (card_number))
ORVEX_OP(tam_get_credit_and_period_validity, tam_get_credit_and_period_validityM,
         (int32_t *credit, int32_t *begin_year, int32_t *begin_month, int32_t *begin_day, int32_t *begin_hour,
          int32_t *begin_minute, int32_t *end_year, int32_t *end_month, int32_t *end_day, int32_t *end_hour,
          int32_t *end_minute),
         (credit, begin_year, begin_month, begin_day, begin_hour, begin_minute, end_year, end_month, end_day,
          end_hour, end_minute))
ORVEX_OP(tam_set_credit_and_period_validity, tam_set_credit_and_period_validityM,
         (int32_t credit, int32_t begin_year, int32_t begin_month, int32_t begin_day, int32_t begin_hour,
          int32_t begin_minute, int32_t end_year, int32_t end_month, int32_t end_day, int32_t end_hour,
          int32_t end_minute),
         (credit, begin_year, begin_month, begin_day, begin_hour, begin_minute, end_year, end_month, end_day,
          end_hour, end_minute))

/* NDEF storage on MIFARE Classic cards and NFC Forum Type 2 tags */
ORVEX_OP0(ndef_card_initialization, ndef_card_initializationM)
ORVEX_OP(read_ndef_record, read_ndef_recordM,
         (uint8_t message_nr, uint8_t record_nr, uint8_t *tnf, uint8_t *type_record, uint8_t *type_length,
          uint8_t *id, uint8_t *id_length, uint8_t *payload, uint32_t *payload_length),
         (message_nr, record_nr, tnf, type_record, type_length, id, id_length, payload, payload_length))
ORVEX_OP(write_ndef_record, write_ndef_recordM,
         (uint8_t message_nr, const uint8_t *tnf, const uint8_t *type_record, const uint8_t *type_length,
          const uint8_t *id, const uint8_t *id_length, const uint8_t *payload, const uint32_t *payload_length,
          uint8_t *card_formated),
         (message_nr, tnf, type_record, type_length, id, id_length, payload, payload_length, card_formated))
ORVEX_OP(get_ndef_record_count, get_ndef_record_countM,
         (uint8_t *ndef_message_cnt, uint8_t *ndef_record_cnt, uint8_t *ndef_record_array,
          uint8_t *empty_ndef_message_cnt),
         (ndef_message_cnt, ndef_record_cnt, ndef_record_array, empty_ndef_message_cnt))
ORVEX_OP(erase_last_ndef_record, erase_last_ndef_recordM, (uint8_t message_nr), (message_nr))
ORVEX_OP(erase_all_ndef_records, erase_all_ndef_recordsM, (uint8_t message_nr), (message_nr))
