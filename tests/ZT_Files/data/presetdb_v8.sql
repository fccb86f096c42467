-- A preset database of schema version 8, as releases before the search-text
-- table wrote it: set-up brings it to version 9 in place (the search-text
-- table filled from the rows, its triggers, the covering tag indexes) and
-- keeps it. "Acid Line" carries the favourite mark 2 and a NULL usage.
CREATE TABLE globals(version INT NOT NULL,product TEXT NOT NULL,creation INT NOT NULL,lastUp INT,count INT,dbcc INT NOT NULL,scan INT NOT NULL,tagCreate INT NO NULL);
INSERT INTO globals VALUES(8, 'older', 1000, 1000, 5, 7, 0, 0);
PRAGMA application_id=1349338210;
CREATE TABLE presets(presetID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,format INT NOT NULL,path TEXT NOT NULL,last INT NOT NULL,author TEXT,desc TEXT,use TEXT,bank TEXT);
CREATE TABLE tagMap(presetID INTEGER NOT NULL,tagID INTEGER NOT NULL);
CREATE UNIQUE INDEX idi ON presets(presetID);
CREATE INDEX idb ON presets(bank);
CREATE INDEX idx ON presets(name, format, path);
CREATE INDEX idp ON tagMap(presetID);
CREATE INDEX idt ON tagMap(tagID);
INSERT INTO presets VALUES(5, 'Acid Line', 1, '/Local/Bass', 0, 'Old Hand', 'Squelchy', NULL, 'Old');
INSERT INTO tagMap VALUES(5, 2);
