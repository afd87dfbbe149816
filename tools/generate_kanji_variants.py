#!/usr/bin/env python3
"""Writes src/family/kanji_variants_table.inc: the kanji that a person search treats as one.

Run it again only when the data below changes; the written table is committed, so a build
needs none of these packages:
  unicode-data         /usr/share/unicode/Unihan_*.txt.bz2
  kanjidic             /usr/share/edict/kanjidic (its XJ cross-references list the itaiji)
  fonts-ipamj-mincho   /usr/share/fonts/truetype/ipamj/ipamjm.ttf (its character map is the
                       MJ character set, the characters of Japanese family registers)

Which characters: only those of Japanese sets (JIS X 0208, 0212, 0213, the IBM extension,
the Joyo and Jinmeiyo lists, Unihan's Japanese sources, the MJ set), so that a Chinese form no
Japanese writes stays out.

Which pairs: the old forms the Jinmeiyo list names beside each standard form (國 → 国), the
itaiji of KANJIDIC (澤 → 沢), and Unihan's semantic, specialized semantic, Z, compatibility and
spoofing variants (髙 → 高, 𠮷 → 吉). Simplified and traditional pairs are left out: they join
characters that Japanese keeps apart (后 and 後).

Two standard forms (a Joyo kanji, or a Jinmeiyo kanji that is not an old form of another) are
different characters in Japanese whatever a dictionary says (余 and 予), so no pair joins two
groups that each hold one.

Each entry keeps where it came from: the list or field of the pair that first brought the
character into its group.
"""

import argparse
import bz2
import re
import struct
import sys
from pathlib import Path

UNIHAN = Path("/usr/share/unicode")
KANJIDIC = Path("/usr/share/edict/kanjidic")
IPAMJ = Path("/usr/share/fonts/truetype/ipamj/ipamjm.ttf")
CODE = re.compile(r"U\+([0-9A-F]{4,6})")
# How surely a pair names one character, strongest first: a Jinmeiyo old form; the same
# character drawn otherwise (Z or compatibility variants, Morohashi's "same", the itaiji of
# KANJIDIC); a character of the same meaning or look (semantic and spoofing variants).
LISTED, SAME, RELATED = range(3)
# The enumerator of kanji_variants::Source each Unihan field is written as.
UNIHAN_SOURCES = {
    "kZVariant": "UnihanZ",
    "kCompatibilityVariant": "UnihanCompatibility",
    "kSemanticVariant": "UnihanSemantic",
    "kSpecializedSemanticVariant": "UnihanSpecializedSemantic",
    "kSpoofingVariant": "UnihanSpoofing",
}


def unihan(name):
    """(code point, field, value) of one Unihan file."""
    with bz2.open(UNIHAN / f"Unihan_{name}.txt.bz2", "rt", encoding="utf-8") as lines:
        for line in lines:
            if line.startswith("U+"):
                code, field, value = line.rstrip("\n").split("\t", 2)
                yield int(code[2:], 16), field, value


def font_characters(path):
    """The code points a TrueType font's format 12 character map holds."""
    data = path.read_bytes()
    tables = {}
    for i in range(struct.unpack(">H", data[4:6])[0]):
        tag, _, offset, _ = struct.unpack(">4sIII", data[12 + 16 * i : 28 + 16 * i])
        tables[tag] = offset
    cmap = tables[b"cmap"]
    found = set()
    for i in range(struct.unpack(">H", data[cmap + 2 : cmap + 4])[0]):
        _, _, sub = struct.unpack(">HHI", data[cmap + 4 + 8 * i : cmap + 12 + 8 * i])
        start = cmap + sub
        if struct.unpack(">H", data[start : start + 2])[0] != 12:
            continue
        for g in range(struct.unpack(">I", data[start + 12 : start + 16])[0]):
            first, last, _ = struct.unpack(">III", data[start + 16 + 12 * g : start + 28 + 12 * g])
            found.update(range(first, last + 1))
    return {c for c in found if is_ideograph(c)}


def is_ideograph(c):
    return (0x3400 <= c <= 0x4DBF or 0x4E00 <= c <= 0x9FFF or 0xF900 <= c <= 0xFAFF
            or 0x20000 <= c <= 0x3FFFF)


class Groups:
    """Union-find over code points that keeps two standard forms apart."""

    def __init__(self, standard):
        self.parent = {}
        self.standard = standard
        self.standard_cache = {}
        self.sizes = {}
        self.refused = []
        self.sources = {}  # code point -> the source of the first pair that joined it

    def find(self, c):
        self.parent.setdefault(c, c)
        while self.parent[c] != c:
            self.parent[c] = self.parent[self.parent[c]]
            c = self.parent[c]
        return c

    def members(self):
        groups = {}
        for c in list(self.parent):
            groups.setdefault(self.find(c), []).append(c)
        return groups

    def join(self, a, b, source, strength):
        ra, rb = self.find(a), self.find(b)
        if ra == rb:
            return
        # A looser pair may add a character to a group but not join two groups: chains of
        # "same meaning" would otherwise run through unrelated characters.
        if strength == RELATED and self.size(ra) > 1 and self.size(rb) > 1:
            self.refused.append((a, b, source))
            return
        standard_a = self.standard_of(ra)
        standard_b = self.standard_of(rb)
        if standard_a is not None and standard_b is not None:
            self.refused.append((a, b, source))
            return
        self.parent[rb] = ra
        self.sources.setdefault(a, source)
        self.sources.setdefault(b, source)
        self.standard_cache[ra] = standard_a if standard_a is not None else standard_b
        self.sizes[ra] = self.size(ra) + self.size(rb)

    def size(self, root):
        return self.sizes.get(root, 1)

    def standard_of(self, root):
        if root not in self.standard_cache:
            self.standard_cache[root] = root if root in self.standard else None
        return self.standard_cache[root]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", type=Path)
    parser.add_argument("--report", action="store_true", help="print the groups and refusals")
    args = parser.parse_args()

    japanese = set()
    joyo, jinmeiyo, jis0208 = set(), set(), set()
    old_forms = []  # (old form, standard form) from the Jinmeiyo and Joyo lists
    japanese_fields = {"kJis0", "kJis1", "kJIS0213", "kIBMJapan", "kJoyoKanji",
                       "kJinmeiyoKanji", "kIRG_JSource"}
    jis_by_kuten = {}
    for c, field, value in list(unihan("OtherMappings")) + list(unihan("IRGSources")):
        if field in japanese_fields:
            japanese.add(c)
        if field == "kJis0":
            jis_by_kuten[(0, int(value[:2]), int(value[2:]))] = c
            jis0208.add(c)
        elif field == "kJis1":
            jis_by_kuten[(1, int(value[:2]), int(value[2:]))] = c
        elif field == "kJIS0213":
            plane, row, cell = (int(part) for part in value.split(","))
            jis_by_kuten[(2 + plane - 1, row, cell)] = c  # plane 1 → 2, plane 2 → 3
        if field in ("kJoyoKanji", "kJinmeiyoKanji"):
            refs = [int(x, 16) for x in CODE.findall(value)]
            if refs:
                old_forms.extend((c, ref) for ref in refs)
            else:
                (joyo if field == "kJoyoKanji" else jinmeiyo).add(c)
    japanese |= font_characters(IPAMJ)
    standard = joyo | jinmeiyo

    pairs = [(old, std, "OldForm", LISTED) for old, std in old_forms]

    for line in KANJIDIC.read_bytes().decode("euc_jp").splitlines():
        if line.startswith("#"):
            continue
        fields = line.split()
        kanji = ord(fields[0])
        for field in fields[2:]:
            ref = None
            if re.fullmatch(r"XJ[01][0-9A-F]{4}", field):
                code = int(field[3:], 16)
                ref = jis_by_kuten.get((int(field[2]), (code >> 8) - 0x20, (code & 0xFF) - 0x20))
            elif re.fullmatch(r"XJ2[12][0-9A-F]{4}", field):
                code = int(field[4:], 16)
                ref = jis_by_kuten.get((1 + int(field[3]), (code >> 8) - 0x20, (code & 0xFF) - 0x20))
            if ref is not None:
                pairs.append((kanji, ref, "Kanjidic", SAME))

    for c, field, value in list(unihan("Variants")) + list(unihan("IRGSources")):
        for ref in value.split():
            if field in ("kZVariant", "kCompatibilityVariant") or ref.endswith(":Z"):
                strength = SAME
            elif field in ("kSemanticVariant", "kSpecializedSemanticVariant", "kSpoofingVariant"):
                strength = RELATED
            else:
                continue
            pairs.append((c, int(CODE.match(ref).group(1), 16), UNIHAN_SOURCES[field], strength))

    groups = Groups(standard)
    for a, b, source, strength in sorted(pairs, key=lambda pair: pair[3]):
        if a != b and a in japanese and b in japanese and is_ideograph(a) and is_ideograph(b):
            groups.join(a, b, source, strength)

    def rank(c):  # the form a group folds to: a standard form, else a JIS X 0208 one
        return (c not in joyo, c not in jinmeiyo, c not in jis0208, c)

    mapping = {}
    largest = []
    for members in groups.members().values():
        if len(members) < 2:
            continue
        target = min(members, key=rank)
        largest.append(sorted(members, key=rank))
        for c in members:
            if c != target:
                mapping[c] = target

    if args.report:
        largest.sort(key=len, reverse=True)
        print(f"{len(mapping)} characters in {len(largest)} groups", file=sys.stderr)
        for members in largest[:15]:
            print("".join(map(chr, members)), file=sys.stderr)
        print(f"{len(groups.refused)} pairs refused, e.g.:", file=sys.stderr)
        for a, b, source in groups.refused[:15]:
            print(f"  {chr(a)} {chr(b)} {source}", file=sys.stderr)

    with args.output.open("w", encoding="utf-8") as out:
        out.write("// Generated by tools/generate_kanji_variants.py from Unihan (unicode-data),\n"
                  "// KANJIDIC (kanjidic) and the MJ character set (fonts-ipamj-mincho); do not edit.\n"
                  "// Each kanji, the form its group folds to and where the pair came from, in code\n"
                  "// point order.\n")
        for c in sorted(mapping):
            out.write(f"{{0x{c:X}, 0x{mapping[c]:X}, Source::{groups.sources[c]}}}, "
                      f"// {chr(c)} → {chr(mapping[c])}\n")


if __name__ == "__main__":
    main()
