-- A preset database of a later schema version 11 (a newer release wrote it):
-- the current tables; it is used as a current one. "Acid Line" carries the
-- favourite mark 2. No application id (written before ids were set).
CREATE TABLE globals(version INT NOT NULL,product TEXT NOT NULL,creation INT NOT NULL,lastUp INT,count INT,dbcc INT NOT NULL,scan INT NOT NULL,tagCreate INT NO NULL);
INSERT INTO globals VALUES(11, 'newer', 1000, 1000, 3, 7, 0, 0);
CREATE TABLE presets(presetID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,format INT NOT NULL,path TEXT NOT NULL,last INT NOT NULL,author TEXT,desc TEXT,use TEXT,bank TEXT);
CREATE TABLE tagMap(presetID INTEGER NOT NULL,tagID INTEGER NOT NULL);
CREATE UNIQUE INDEX idi ON presets(presetID);
CREATE INDEX idb ON presets(bank);
CREATE INDEX idp ON tagMap(presetID);
CREATE INDEX idt ON tagMap(tagID);
INSERT INTO presets VALUES(5, 'Acid Line', 1, '/Local/Bass', 0, 'Old', '', '', 'Old');
INSERT INTO tagMap VALUES(5, 2);
