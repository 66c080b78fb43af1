-- The rooms table: each room with the first and last reader of its doors. Portena reads the
-- columns by position, so their order is fixed. Every value must be an integer: text that is not
-- a number (or is empty) is refused, not stored.
CREATE TABLE sobe (
  IDPrava INTEGER PRIMARY KEY,
  BrojSobe INTEGER NOT NULL UNIQUE CHECK (typeof(BrojSobe) = 'integer'),
  PrviCitac INTEGER NOT NULL CHECK (typeof(PrviCitac) = 'integer'),
  ZadnjiCitac INTEGER NOT NULL CHECK (typeof(ZadnjiCitac) = 'integer')
);
