#include "store/code_point_order.h"

#include <algorithm>

namespace {

// UTF-16 units reordered so that comparing them gives code point order: surrogates (above
// U+FFFF) come after U+E000..U+FFFF.
char16_t inCodePointOrder(char16_t unit) {
    if (unit < 0xD800) {
        return unit;
    }
    return unit >= 0xE000 ? static_cast<char16_t>(unit - 0x800)
                          : static_cast<char16_t>(unit + 0x2000);
}

} // namespace

int compareInCodePointOrder(QStringView a, QStringView b) {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x != y) {
            return inCodePointOrder(x) < inCodePointOrder(y) ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
