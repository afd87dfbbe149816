// Lineage-code functions on any text: no crash, no undefined behaviour, and the relations
// between them hold for whatever a file may hold as a code.
#include "store/lineage_codes.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Two codes, split at the first NUL: the person and the code compared with it.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = bytes.indexOf('\0');
    const QString code = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    const QString person = split < 0 ? code : QString::fromUtf8(bytes.mid(split + 1));

    const QString prefix = lineage::familyPrefix(code);
    require(code.startsWith(prefix));
    if (const auto parent = lineage::parentCode(code)) {
        // A parent code is the code with its last two characters dropped, so a five-character code
        // such as A0101 can only have the three-character parent A01.
        require(code.startsWith(*parent) && parent->size() == code.size() - 2);
    }
    if (lineage::isWellFormed(code)) {
        require(lineage::isInSubtree(code, code));
        for (int n : {0, 1, 57, 99, 100}) {
            const auto child = lineage::childCode(code, n);
            // A child exists only for numbers 1 to 99 and only when two more characters stay
            // within kMaxCodeLength, so 0 and 100 must always fail and 57 fails only near the
            // length limit.
            require(child.has_value() ==
                    (n >= 1 && n <= 99 && code.size() + 2 <= lineage::kMaxCodeLength));
            if (child) {
                require(lineage::parentCode(*child) == code);
                // Only a main-lineage code must hold its children in its subtree; other
                // well-formed codes are checked just for the parent round trip.
                if (lineage::isMainLineage(code)) {
                    require(lineage::isInSubtree(*child, code));
                }
            }
        }
        for (int slot = 0; slot <= 10; ++slot) {
            for (bool sub : {false, true}) {
                const auto spouse = lineage::spouseCode(code, slot, sub);
                require(!spouse || lineage::fitsLength(*spouse));
                // Slots 0 and 10 must always fail; a sub spouse code adds one character and any
                // other adds eight, so the limit is checked against the code's length plus that
                // amount.
                require(spouse.has_value() ==
                        (slot >= 1 && slot <= 9 &&
                         code.size() + (sub ? 1 : 8) <= lineage::kMaxCodeLength));
            }
        }
    }
    const auto offset = lineage::subtreeOffset(code, person);
    // The offset must exist exactly when the person lies in the code's subtree, and the code read
    // from that offset must then start with the person.
    require(offset.has_value() == lineage::isInSubtree(code, person));
    if (offset) {
        require(code.mid(*offset).startsWith(person));
    }
    (void)lineage::isMainLineage(code);
    (void)lineage::isInFamily(code, person);
    return 0;
}
