-- A preset database of schema version 5: meta columns, the old search
-- table, no tag tables of its own. "Acid Line" carries the favourite mark 2,
-- "Deep Sub" the junk mark.
CREATE TABLE globals(version INT NOT NULL,product TEXT NOT NULL,creation INT NOT NULL,lastUp INT,count INT,dbcc INT NOT NULL,scan INT NOT NULL);
INSERT INTO globals VALUES(5, 'old', 1000, 1000, 3, 7, 0);
CREATE TABLE presets(presetID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,format INT NOT NULL,path TEXT NOT NULL,last INT NOT NULL,author TEXT,desc TEXT,use TEXT,bank TEXT);
CREATE TABLE tagMap(presetID INTEGER NOT NULL,tagID INTEGER NOT NULL);
CREATE TABLE search(word TEXT);
INSERT INTO presets VALUES(5, 'Acid Line', 1, '/Local/Bass', 0, 'Old', '', '', 'Old');
INSERT INTO presets VALUES(6, 'Deep Sub', 1, '/Local/Bass', 0, 'Old', '', '', 'Old');
INSERT INTO tagMap VALUES(5, 2);
INSERT INTO tagMap VALUES(6, 0);
INSERT INTO tagMap VALUES(5, 20001);
