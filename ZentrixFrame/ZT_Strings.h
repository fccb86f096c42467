// Text utilities shared by the whole framework.
#pragma once

namespace ZT_STD {

// Copies at most 31 characters of `source` into a 32-byte name field and
// terminates it.
void copyName(char* target, const char* source);

}  // namespace ZT_STD
