// The fixture's other target: its names clash with nothing of its own target.

static bool isBlank(char c) {
    return c == ' ';
}
static constexpr int kLimit = 1;
