-- The card register on a desk's own SQLite file: one row for every card operation, inserted by
-- Portena and never changed. Portena creates it in an existing rooms file when it is missing; the
-- rooms table is left as it is. vreme is the time the file received the row; vreme_pulta the desk's
-- clock when the operation was tried; oznaka the row's identifier made on the desk, kept once.
-- A file from before oznaka, vreme_pulta and prijava gains them (Portena adds the columns).
CREATE TABLE IF NOT EXISTS dnevnik (
  id INTEGER PRIMARY KEY,
  vreme TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')),
  prijava TEXT,
  oznaka TEXT,
  vreme_pulta TEXT,
  pult TEXT NOT NULL,
  operater INTEGER,
  uid TEXT NOT NULL,
  broj_kartice INTEGER,
  operacija TEXT NOT NULL,
  broj_prava INTEGER,
  soba INTEGER,
  prvi_citac INTEGER,
  zadnji_citac INTEGER,
  sati TEXT,
  dani TEXT,
  period TEXT,
  ishod TEXT NOT NULL,
  status INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS dnevnik_vreme ON dnevnik (vreme);
CREATE INDEX IF NOT EXISTS dnevnik_uid ON dnevnik (uid);
