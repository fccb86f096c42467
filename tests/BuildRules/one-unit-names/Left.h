// A header of the fixture's target: headers are not read.
static bool isBlank(char c);
