-- The demo's place data, behind the demo repository's lists (server "places", and "vault",
-- which needs a logon). Made into a SQLite file with
--     ovstandin-data <file> scripts/demo-places.sql
CREATE TABLE Places (
  Country TEXT NOT NULL,
  CountryCode TEXT NOT NULL,
  Region TEXT NOT NULL,
  RegionCode TEXT NOT NULL,
  City TEXT NOT NULL,
  PostalCode TEXT,
  Population INTEGER
);
INSERT INTO Places VALUES
  ('France', 'FR', 'Bretagne', 'BRE', 'Rennes', '35000', 222485),
  ('France', 'FR', 'Bretagne', 'BRE', 'Brest', '29200', 139926),
  ('France', 'FR', 'Bretagne', 'BRE', 'Quimper', '29000', 63283),
  ('France', 'FR', 'Normandie', 'NOR', 'Rouen', '76000', 114083),
  ('France', 'FR', 'Normandie', 'NOR', 'Caen', '14000', 108200),
  ('France', 'FR', 'Occitanie', 'OCC', 'Toulouse', '31000', 504078),
  ('France', 'FR', 'Occitanie', 'OCC', 'Montpellier', '34000', 302454),
  ('Germany', 'DE', 'Bayern', 'BY', 'München', '80331', 1512491),
  ('Germany', 'DE', 'Bayern', 'BY', 'Nürnberg', '90402', 523026),
  ('Germany', 'DE', 'Sachsen', 'SN', 'Dresden', '01067', 563311),
  ('Germany', 'DE', 'Sachsen', 'SN', 'Leipzig', '04109', 616093),
  ('Italy', 'IT', 'Toscana', 'TOS', 'Firenze', '50121', 361619),
  ('Italy', 'IT', 'Toscana', 'TOS', 'Pisa', '56121', 89158),
  ('Italy', 'IT', 'Piemonte', 'PIE', 'Torino', '10121', 848885),
  ('Spain', 'ES', 'Cataluña', 'CT', 'Barcelona', '08001', 1636193),
  ('Spain', 'ES', 'Cataluña', 'CT', 'Girona', '17001', 103369),
  ('Spain', 'ES', 'Andalucía', 'AN', 'Sevilla', '41001', 684234);
