-- A preset database of schema version 7, the last before the current one:
-- the current tables with a globals row of version 7. "Acid Line" carries
-- the favourite mark 2.
CREATE TABLE globals(version INT NOT NULL,product TEXT NOT NULL,creation INT NOT NULL,lastUp INT,count INT,dbcc INT NOT NULL,scan INT NOT NULL,tagCreate INT NO NULL);
INSERT INTO globals VALUES(7, 'old', 1000, 1000, 3, 7, 0, 0);
CREATE TABLE presets(presetID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,format INT NOT NULL,path TEXT NOT NULL,last INT NOT NULL,author TEXT,desc TEXT,use TEXT,bank TEXT);
CREATE TABLE tagMap(presetID INTEGER NOT NULL,tagID INTEGER NOT NULL);
INSERT INTO presets VALUES(5, 'Acid Line', 1, '/Local/Bass', 0, 'Old', '', '', 'Old');
INSERT INTO tagMap VALUES(5, 2);
