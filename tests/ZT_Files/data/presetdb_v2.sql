-- A preset database of schema version 2: the tag tables still lived in the
-- preset database, presets had no meta columns. "Acid Line" carries the
-- favourite mark 2.
CREATE TABLE globals(version INT NOT NULL,product TEXT NOT NULL,creation INT NOT NULL,lastUp INT,count INT,dbcc INT NOT NULL,scan INT NOT NULL);
INSERT INTO globals VALUES(2, 'old', 1000, 1000, 3, 7, 0);
CREATE TABLE tags(tagID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,tagGroupID INTEGER NOT NULL);
CREATE TABLE tagGroups(tagGroupID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL);
INSERT INTO tagGroups VALUES(0, 'Favourites');
INSERT INTO tags VALUES(2, 'Favourite 2', 0);
CREATE TABLE presets(presetID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,format INT NOT NULL,path TEXT NOT NULL,last INT NOT NULL);
CREATE TABLE tagMap(presetID INTEGER NOT NULL,tagID INTEGER NOT NULL);
INSERT INTO presets VALUES(5, 'Acid Line', 1, '/Local/Bass', 0);
INSERT INTO tagMap VALUES(5, 2);
