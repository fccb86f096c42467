#include "ZentrixFrame/ZT_Strings.h"

namespace ZT_STD {

void copyName(char* target, const char* source) {
    int i = 0;
    for (; i < 31 && source[i]; ++i) target[i] = source[i];
    target[i] = 0;
}

}  // namespace ZT_STD
