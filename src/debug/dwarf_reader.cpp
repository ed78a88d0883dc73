/*
 * Turns DWARF 2 sections with 4-byte addresses into units, types, functions, variables, line rows,
 * address ranges and frame records. readDebugInformation walks the info section unit by unit. For
 * an accepted unit, a UnitReader loads the abbreviation table and then reads the entry tree front
 * to back, while type references and origins are read through a separate cursor at another offset
 * of the same unit. Errors set sticky flags that end the reading, and what was stored before stays
 * in the output. Texts, blocks and instruction ranges point into the section data, so the sections
 * must outlive the result.
 */
#include "debug/dwarf_reader.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace {

// Nesting of children, origins and type references is capped, so that hostile data
// (an entry naming itself as its origin, a typedef of itself) ends instead of recursing.
constexpr int kMaxDepth = 64;
// Entries read per unit before the rest of it is given up: origins and type references
// can make the same entries be read again and again.
constexpr long kEntryBudget = 1000000;

// The tags this reader acts on. isTypeTag repeats the type tags as plain numbers, so a type tag
// added here has to be added there too.
enum : u32 {
    kTagArray = 0x01,
    kTagEnumeration = 0x04,
    kTagFormalParameter = 0x05,
    kTagLabel = 0x0A,
    kTagLexicalBlock = 0x0B,
    kTagMember = 0x0D,
    kTagPointer = 0x0F,
    kTagReference = 0x10,
    kTagStructure = 0x13,
    kTagSubroutine = 0x15,
    kTagTypedef = 0x16,
    kTagUnion = 0x17,
    kTagUnspecifiedParameters = 0x18,
    kTagInlinedSubroutine = 0x1D,
    kTagSubrange = 0x21,
    kTagBase = 0x24,
    kTagConst = 0x26,
    kTagEnumerator = 0x28,
    kTagSubprogram = 0x2E,
    kTagVariable = 0x34,
    kTagVolatile = 0x35,
};

// Entries with these tags are passed over without a message when met as children. resolveType
// builds their records later, when an attribute refers to them, so a type that nothing refers to
// gets no record.
bool isTypeTag(u32 tag) {
    switch (tag) {
    case 0x01:
    case 0x04:
    case 0x0F:
    case 0x10:
    case 0x13:
    case 0x15:
    case 0x16:
    case 0x17:
    case 0x24:
    case 0x26:
    case 0x28:
    case 0x35: return true;
    default: return false;
    }
}

// A bounded reader: a read past the end marks it bad and yields zeros.
struct Cursor {
    const u8* p;
    // One past the last readable byte. Callers lower it once a length field is known, which keeps
    // later reads inside that unit or table.
    const u8* end;
    // Sticky: no method clears it, so a caller can make several reads in a row and test once at
    // the end.
    bool bad = false;

    // Compares n with the bytes left instead of forming p + n, so a huge length from the data
    // cannot overflow the pointer. The test of p > end must come first, because a negative
    // difference cast to u32 would look like plenty of room.
    bool has(u32 n) {
        if (bad || p > end || u32(end - p) < n) {
            bad = true;
            return false;
        }
        return true;
    }
    u8 byte() { return has(1) ? *p++ : 0; }
    u16 half() {
        if (!has(2)) return 0;
        const u16 v = u16(p[0] | p[1] << 8);
        p += 2;
        return v;
    }
    // Puts the bytes together one at a time, lowest first, so p needs no alignment: 78 56 34 12
    // gives 0x12345678. The casts keep the shift by 24 out of signed arithmetic.
    u32 word() {
        if (!has(4)) return 0;
        const u32 v = u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
        p += 4;
        return v;
    }
    u32 uleb() {
        int n = 0;
        const u32 v = readUleb128(p, end, &n);
        // No byte used means the range was empty, and a last byte with its top bit set means the
        // number ran into the end. The test looks back from the old p, so it must come before p
        // moves.
        if (n == 0 || p[n - 1] & 0x80) bad = true;
        p += n;
        return bad ? 0 : v;
    }
    s32 sleb() {
        int n = 0;
        const s32 v = readSleb128(p, end, &n);
        if (n == 0 || p[n - 1] & 0x80) bad = true;
        p += n;
        return bad ? 0 : v;
    }
    // A NUL-terminated text wholly inside the range, else bad.
    const char* text() {
        if (bad || p >= end) {
            bad = true;
            return "";
        }
        const void* nul = std::memchr(p, 0, size_t(end - p));
        if (!nul) {
            bad = true;
            return "";
        }
        // The text is not copied: the pointer leads into the section, and p moves past the NUL to
        // the next field.
        const char* t = reinterpret_cast<const char*>(p);
        p = static_cast<const u8*>(nul) + 1;
        return t;
    }
    // Returns a pointer to the n bytes and steps over them, or nullptr when fewer are left. On a
    // good cursor take(0) succeeds, which readLineTable needs when opcodeBase is 1.
    const u8* take(u32 n) {
        if (!has(n)) return nullptr;
        const u8* t = p;
        p += n;
        return t;
    }
};

// The shape shared by the entries that use one code: their tag, whether a list of children
// follows, and the order and encoding of their attribute values.
struct Abbrev {
    u32 tag;
    bool children;
    std::vector<std::pair<u32, u32>> attributes; // {attribute, form}
};

// One decoded value. The form decides which of value, text and block is filled; readValue resets
// the others, so text is "" rather than null when there is none.
struct Attribute {
    u32 name;
    u32 form;
    u32 value;
    const char* text;
    DwarfBlock block;
};

// One entry as read from the unit. abbrev points into UnitReader::abbrevs, whose elements keep
// their addresses and which is complete before the first entry is read. Code 0 also stands for a
// failed read, with the reader's bad flag set.
struct Entry {
    u32 code = 0; // 0: the end of a list of children
    const Abbrev* abbrev = nullptr;
    std::vector<Attribute> attributes;
};

// The state for reading one unit. Once bad is set, readEntry yields code 0 on every call, so the
// loops that stop at the end of a list of children also stop on an error, and the recursion
// unwinds without checks of its own.
struct UnitReader {
    const DebugSections& sections;
    DebugUnit& unit;
    std::unordered_map<u32, Abbrev> abbrevs;
    // Keyed by unit-relative offset, with 0 for the void type. The records belong to unit.types
    // through unique_ptr, so these pointers stay valid while that vector grows.
    std::unordered_map<u32, DebugType*> typesByOffset; // the unit's types, for lookups
    const u8* unitEnd;
    // Counts down with every entry asked for, list ends and repeated reads included.
    long budget = kEntryBudget;
    bool bad = false; // the rest of the unit's data is given up

    UnitReader(const DebugSections& s, DebugUnit& u, const u8* end)
        : sections(s), unit(u), unitEnd(end) {}

    // Loads rows until code 0, the end of the data or a code already present. Only an offset
    // outside the section gives up the unit here; after a cut-off table the complete rows stay
    // usable, and readEntry fails at the first code that is missing.
    void readAbbrevTable(u32 offset) {
        if (offset >= sections.abbrev.size) {
            bad = true;
            return;
        }
        Cursor c{sections.abbrev.data + offset, sections.abbrev.data + sections.abbrev.size};
        for (;;) {
            const u32 code = c.uleb();
            if (c.bad || code == 0 || abbrevs.count(code)) return;
            Abbrev a;
            a.tag = c.uleb();
            a.children = c.byte() != 0;
            for (;;) {
                const u32 name = c.uleb();
                const u32 form = c.uleb();
                // Must come before the test for the 0, 0 pair: a failed read yields zeros too, and
                // a half-read row would be stored as if it were complete.
                if (c.bad) return;
                if (name == 0 && form == 0) break;
                a.attributes.push_back({name, form});
            }
            abbrevs.emplace(code, std::move(a));
        }
    }

    // Decodes one value by its form. False means the cursor no longer stands at a known place, for
    // instance because the size of an unknown form cannot be told, so the caller has to give up
    // the unit.
    bool readValue(Cursor& c, u32 form, Attribute& a, bool indirect = false) {
        a.form = form;
        a.value = 0;
        a.text = "";
        a.block = {};
        switch (form) {
        case 0x01:
        case 0x06:
        case 0x13: a.value = c.word(); break;
        case 0x05: a.value = c.half(); break;
        case 0x0B: a.value = c.byte(); break;
        case 0x0C: a.value = c.byte() != 0; break;
        // Kept as raw bits: -1 is stored as 0xFFFFFFFF, and a user that wants the sign casts back
        // to s32, as the enumerator values do.
        case 0x0D: a.value = u32(c.sleb()); break;
        case 0x0F:
        case 0x15: a.value = c.uleb(); break;
        case 0x08: a.text = c.text(); break;
        case 0x0E: {
            const u32 offset = c.word();
            const ElfSection& s = sections.str;
            // An offset outside the string section, or a text with no NUL, leaves "" and is no
            // failure: the four bytes of the offset were consumed, so the next value can still be
            // read.
            if (!c.bad && s.data && offset < s.size &&
                std::memchr(s.data + offset, 0, s.size - offset))
                a.text = reinterpret_cast<const char*>(s.data + offset);
            break;
        }
        case 0x09: {
            const u32 length = c.uleb();
            a.block = {length, c.take(length)};
            break;
        }
        case 0x0A: {
            const u32 length = c.byte();
            a.block = {length, c.take(length)};
            break;
        }
        case 0x10: {
            // This reference counts from the start of the section and is turned into a
            // unit-relative one, the kind resolveType and cursorAt take: with the unit at 0x200,
            // 0x24B becomes 0x4B. The limit is length + 4 because the length does not count its
            // own four bytes. A target in another unit is refused.
            const u32 offset = c.word();
            if (offset < unit.offset || offset - unit.offset >= unit.length + 4) {
                std::printf("Error: cannot find reference to compile unit at offset %08x\n",
                            offset);
                return false;
            }
            a.value = offset - unit.offset;
            break;
        }
        case 0x16:
            // The real form stands in the data before the value. One level is accepted, so a chain
            // of such forms cannot recurse.
            if (indirect) return false;
            return readValue(c, c.uleb(), a, true);
        default: std::fprintf(stderr, "Unsupported FORM %02x\n", form); return false;
        }
        // A failed take leaves a length with no bytes behind it. Clearing the block keeps the rule
        // that a non-zero length comes with data.
        if (a.block.length && !a.block.data) a.block = {};
        return !c.bad;
    }

    // Reads one entry's code and attributes; code 0 ends a list of children. A code the
    // table lacks, or data past the unit, ends the unit's data.
    Entry readEntry(Cursor& c) {
        Entry e;
        // After a failure the cursor is not touched again and the budget is not spent further.
        if (bad || --budget < 0) {
            bad = true;
            return e;
        }
        e.code = c.uleb();
        if (c.bad) {
            bad = true;
            e.code = 0;
            return e;
        }
        if (e.code == 0) return e;
        const auto it = abbrevs.find(e.code);
        if (it == abbrevs.end()) {
            bad = true;
            e.code = 0;
            return e;
        }
        e.abbrev = &it->second;
        // The values follow one another with nothing between them, so one that cannot be decoded
        // hides the place of all that follow. Code 0 then makes callers drop the partly read
        // entry.
        for (const auto& [name, form] : e.abbrev->attributes) {
            Attribute a{};
            a.name = name;
            if (!readValue(c, form, a)) {
                bad = true;
                e.code = 0;
                return e;
            }
            e.attributes.push_back(a);
        }
        return e;
    }

    // Skips an entry's children, writing a message for each when report is given.
    void skipChildren(Cursor& c, const Entry& e, int depth, const char* report = nullptr) {
        // An entry without children has no closing code 0 in the data, so reading on here would
        // swallow its siblings.
        if (!e.abbrev || !e.abbrev->children) return;
        if (depth > kMaxDepth) {
            bad = true;
            return;
        }
        // Entries are stored parent first, then children, with a code 0 closing the list. The next
        // sibling is therefore found by reading the whole subtree, even when none of it is wanted.
        for (;;) {
            const Entry child = readEntry(c);
            if (child.code == 0) return;
            if (report) std::fprintf(stderr, report, child.abbrev->tag);
            skipChildren(c, child, depth + 1, report);
        }
    }

    // The cursor of an entry at a unit-relative offset, or none when it lies outside.
    bool cursorAt(u32 offset, Cursor& c) {
        // The unit header takes 11 bytes: 4 for the length, 2 for the version, 4 for the
        // abbreviation offset and 1 for the address size. A smaller offset cannot be an entry.
        if (offset < 11 || offset >= u32(unitEnd - unit.start)) return false;
        c = Cursor{unit.start + offset, unitEnd};
        return true;
    }

    // One shared record per unit, made on first use. Key 0 is free for it because the unit header
    // lies at that offset. resolveType also returns it when a type cannot be read, so its callers
    // do not get null.
    DebugType* voidType() {
        if (const auto it = typesByOffset.find(0); it != typesByOffset.end()) return it->second;
        unit.types.push_back(std::make_unique<DebugType>());
        return typesByOffset[0] = unit.types.back().get();
    }

    // Returns the record of the type entry at a unit-relative offset, building it on the first
    // request. It reads through its own cursor, so the caller's place in the tree does not move.
    // For a const at 0x40 of a typedef at 0x30 of a base type at 0x20, the result is the record of
    // 0x20 with the typedef's name.
    DebugType* resolveType(u32 offset, int depth) {
        if (offset == 0) return voidType();
        // The lookup comes before the depth test, so a type already known is found at any depth.
        // Typedef, const and volatile entries are not stored here and are read again at each
        // reference, which costs budget.
        if (const auto it = typesByOffset.find(offset); it != typesByOffset.end())
            return it->second;
        Cursor c{nullptr, nullptr};
        if (depth > kMaxDepth || bad || !cursorAt(offset, c)) return voidType();
        const Entry e = readEntry(c);
        if (e.code == 0) return voidType();
        const u32 tag = e.abbrev->tag;
        if (tag == kTagTypedef || tag == kTagConst || tag == kTagVolatile) {
            // No record of its own: the target's, renamed by a typedef.
            DebugType* target = voidType();
            const char* name = nullptr;
            for (const Attribute& a : e.attributes) {
                if (a.name == 0x49)
                    target = resolveType(a.value, depth + 1);
                else if (a.name == 0x03 && tag == kTagTypedef)
                    name = a.text;
                else if (tag == kTagTypedef && (a.name == 0x3A || a.name == 0x3B))
                    continue;
                else
                    std::fprintf(stderr,
                                 tag == kTagTypedef ? "Unknown attribute for typedef %02x\n"
                                 : tag == kTagConst ? "Unknown const attribute for type %02x\n"
                                                    : "Unknown volatile attribute for type %02x\n",
                                 a.name);
            }
            if (e.abbrev->children) {
                std::fprintf(stderr, "%s\n",
                             tag == kTagTypedef ? "Unexpected children for typedef"
                             : tag == kTagConst ? "Unexpected children for const type"
                                                : "Unexpected children for volatile type");
                skipChildren(c, e, depth + 1);
            }
            // The name goes on the shared record, so users that reach the type without the typedef
            // see it as well. The void record is left alone, since it serves the whole unit.
            if (name && target->offset != 0) target->name = name;
            return target;
        }
        auto record = std::make_unique<DebugType>();
        DebugType* t = record.get();
        t->offset = offset;
        switch (tag) {
        case kTagBase: t->kind = DebugTypeKind::Base; break;
        case kTagPointer: t->kind = DebugTypeKind::Pointer; break;
        case kTagReference: t->kind = DebugTypeKind::Reference; break;
        case kTagArray: t->kind = DebugTypeKind::Array; break;
        case kTagEnumeration: t->kind = DebugTypeKind::Enumeration; break;
        case kTagStructure: t->kind = DebugTypeKind::Structure; break;
        case kTagUnion: t->kind = DebugTypeKind::Union; break;
        case kTagSubroutine: t->kind = DebugTypeKind::Subroutine; break;
        default:
            // The record is not registered yet, so it is freed on return and nothing points to it.
            std::fprintf(stderr, "Unknown type TAG %02x\n", tag);
            bad = true;
            return voidType();
        }
        // Registered before its attributes and members are read, so a structure that
        // points to itself finds its own record.
        unit.types.push_back(std::move(record));
        // t was taken before the move and remains valid, because moving a unique_ptr leaves the
        // object where it is.
        typesByOffset[offset] = t;
        readTypeBody(c, e, *t, depth);
        return t;
    }

    // Expects c right behind the attributes of e, where its children begin. Attributes are handled
    // first and children second, as an array's size needs both the element type from the former
    // and the dimensions from the latter.
    void readTypeBody(Cursor& c, const Entry& e, DebugType& t, int depth) {
        const u32 tag = e.abbrev->tag;
        for (const Attribute& a : e.attributes) {
            switch (tag) {
            case kTagBase:
                if (a.name == 0x03)
                    t.name = a.text;
                else if (a.name == 0x0B)
                    t.size = a.value;
                else if (a.name == 0x0D)
                    t.bitSize = a.value;
                else if (a.name == 0x3E)
                    t.encoding = a.value;
                else
                    std::fprintf(stderr, "Unknown attribute for base type %02x\n", a.name);
                break;
            case kTagPointer:
            case kTagReference:
                if (a.name == 0x0B)
                    t.size = a.value;
                else if (a.name == 0x49)
                    t.target = resolveType(a.value, depth + 1);
                else
                    std::fprintf(stderr,
                                 tag == kTagPointer ? "Unknown pointer type attribute %02x\n"
                                                    : "Unknown ref type attribute %02x\n",
                                 a.name);
                break;
            case kTagArray:
                if (a.name == 0x49)
                    t.target = resolveType(a.value, depth + 1);
                else if (a.name != 0x01)
                    std::fprintf(stderr, "Unknown array attribute %02x\n", a.name);
                break;
            case kTagEnumeration:
                if (a.name == 0x03)
                    t.name = a.text;
                else if (a.name == 0x0B)
                    t.size = a.value;
                else if (a.name != 0x01 && a.name != 0x3A && a.name != 0x3B)
                    std::fprintf(stderr, "Unknown enum attribute %02x\n", a.name);
                break;
            case kTagStructure:
            case kTagUnion:
                if (a.name == 0x03)
                    t.name = a.text;
                else if (a.name == 0x0B)
                    t.size = a.value;
                else if (a.name != 0x01 && a.name != 0x1D && a.name != 0x3A && a.name != 0x3B &&
                         a.name != 0x3C && a.name != 0x47)
                    std::fprintf(stderr, "Unknown attribute for struct %02x\n", a.name);
                break;
            case kTagSubroutine:
                if (a.name == 0x49)
                    t.returnType = resolveType(a.value, depth + 1);
                else if (a.name != 0x01 && a.name != 0x27)
                    std::fprintf(stderr, "Unknown subroutine attribute %02x\n", a.name);
                break;
            }
        }
        if (!e.abbrev->children) {
            // With no dimensions the size is that of one element.
            if (tag == kTagArray) finishArraySize(t);
            return;
        }
        if (tag == kTagBase || tag == kTagPointer || tag == kTagReference) {
            std::fprintf(stderr, "%s\n",
                         tag == kTagBase      ? "Unexpected children for base type"
                         : tag == kTagPointer ? "Unexpected children for pointer type"
                                              : "Unexpected children for ref type");
            skipChildren(c, e, depth + 1);
            return;
        }
        if (depth > kMaxDepth) {
            bad = true;
            return;
        }
        for (;;) {
            const Entry child = readEntry(c);
            if (child.code == 0) break;
            const u32 ctag = child.abbrev->tag;
            if (tag == kTagArray) {
                if (ctag == kTagSubrange) {
                    // The attribute holds the highest index, so the number of elements is one
                    // more: 9 gives 10. The sum is 32 bits wide, so 0xFFFFFFFF wraps to 0 and
                    // makes the array's size 0. A subrange without this attribute adds no
                    // dimension.
                    for (const Attribute& a : child.attributes)
                        if (a.name == 0x2F)
                            t.dimensions.push_back(a.value + 1);
                        else if (a.name != 0x49)
                            std::fprintf(stderr, "Unknown subrange attribute %02x\n", a.name);
                } else {
                    std::fprintf(stderr, "Unknown array tag %02x\n", ctag);
                }
            } else if (tag == kTagEnumeration) {
                if (ctag == kTagEnumerator) {
                    DebugEnumerator n;
                    for (const Attribute& a : child.attributes)
                        if (a.name == 0x03)
                            n.name = a.text;
                        else if (a.name == 0x1C)
                            n.value = s32(a.value);
                        else
                            std::fprintf(stderr, "Unknown sub param attribute %02x\n", a.name);
                    t.enumerators.push_back(n);
                } else {
                    std::fprintf(stderr, "Unknown enum tag %02x\n", ctag);
                }
            } else if (tag == kTagSubroutine) {
                if (ctag == kTagFormalParameter) {
                    t.parameters.push_back(readVariable(child, depth + 1));
                } else if (!isTypeTag(ctag) && ctag != kTagUnspecifiedParameters) {
                    std::fprintf(stderr, "Unknown subroutine tag %02x\n", ctag);
                }
            } else { // structure or union
                if (ctag == kTagMember) {
                    t.members.push_back(readMember(child, depth + 1));
                } else if (ctag == kTagSubprogram) {
                    // readFunction consumes the child's whole subtree. Falling through to
                    // skipChildren afterwards would swallow the members that follow, hence the
                    // continue.
                    readFunction(c, child, depth + 1);
                    continue;
                } else if (!isTypeTag(ctag) && ctag != 0x1C && ctag != 0x34) {
                    std::fprintf(stderr, "Unknown struct tag %02x %s\n", ctag,
                                 t.name ? t.name : "");
                }
            }
            skipChildren(c, child, depth + 1);
        }
        if (tag == kTagArray) finishArraySize(t);
    }

    // Multiplies the element size by each dimension: 4 bytes with dimensions 3 and 5 give 60. Both
    // factors stay within 32 bits, so the 64-bit product cannot overflow before it is capped at
    // 0xFFFFFFFF.
    static void finishArraySize(DebugType& t) {
        u64 size = t.target ? t.target->size : 0;
        for (u32 d : t.dimensions)
            size = size * d > 0xFFFFFFFFull ? 0xFFFFFFFFull : size * d;
        t.size = u32(size);
    }

    DebugMember readMember(const Entry& e, int depth) {
        DebugMember m;
        for (const Attribute& a : e.attributes) {
            switch (a.name) {
            case 0x03: m.name = a.text; break;
            case 0x0B: m.byteSize = a.value; break;
            case 0x0C: m.bitOffset = a.value; break;
            case 0x0D: m.bitSize = a.value; break;
            // The location is kept as undecoded bytes; nothing is evaluated here.
            case 0x38: m.location = a.block; break;
            case 0x49: m.type = resolveType(a.value, depth + 1); break;
            case 0x32:
            case 0x34:
            case 0x3A:
            case 0x3B: break;
            default: std::fprintf(stderr, "Unknown member attribute %02x\n", a.name);
            }
        }
        return m;
    }

    // Fills v from an entry and, through attribute 0x31, from the entry it refers to. Except for
    // the plain name, the last value read wins, so attributes that stand after the reference
    // override what it brought in.
    void applyVariableAttributes(DebugVariable& v, const Entry& e, int depth) {
        for (const Attribute& a : e.attributes) {
            switch (a.name) {
            case 0x03:
                // The first plain name is kept, so an origin read later does not replace the
                // entry's own. The name from 0x2007 replaces whatever is there, and a plain name
                // after it has no effect.
                if (!v.name) v.name = a.text;
                break;
            case 0x2007: v.name = a.text; break;
            case 0x02: v.location = a.block; break;
            case 0x3A: v.file = a.value; break;
            case 0x3B: v.line = a.value; break;
            case 0x3F: v.external = a.value != 0; break;
            case 0x49: v.type = resolveType(a.value, depth + 1); break;
            case 0x31: {
                Cursor c{nullptr, nullptr};
                // The depth limit is what ends a chain of origins that leads back to itself. Only
                // the origin's attributes are used; its children are not read.
                if (depth > kMaxDepth || !cursorAt(a.value, c)) break;
                const Entry origin = readEntry(c);
                if (origin.code) applyVariableAttributes(v, origin, depth + 1);
                break;
            }
            case 0x1C:
            case 0x34:
            case 0x3C:
            case 0x47: break;
            default: std::fprintf(stderr, "Unknown object attribute %02x\n", a.name);
            }
        }
    }

    DebugVariable readVariable(const Entry& e, int depth) {
        DebugVariable v;
        applyVariableAttributes(v, e, depth);
        return v;
    }

    // Returns the declaration flag.
    bool applyFunctionAttributes(DebugFunction& f, const Entry& e, int depth, bool origin) {
        // Works like applyVariableAttributes, but also reports whether the entry itself is a
        // declaration. The origin argument is true in the recursive call.
        bool declaration = false;
        for (const Attribute& a : e.attributes) {
            switch (a.name) {
            case 0x03:
                if (!f.name) f.name = a.text;
                break;
            case 0x2007: f.name = a.text; break;
            case 0x11: f.lowPc = a.value; break;
            case 0x12: f.highPc = a.value; break;
            case 0x3A: f.file = a.value; break;
            case 0x3B: f.line = a.value; break;
            case 0x3F: f.external = a.value != 0; break;
            case 0x40: f.frameBase = a.block; break;
            case 0x49: f.returnType = resolveType(a.value, depth + 1); break;
            case 0x31: {
                Cursor c{nullptr, nullptr};
                if (depth > kMaxDepth || !cursorAt(a.value, c)) break;
                const Entry o = readEntry(c);
                if (o.code) applyFunctionAttributes(f, o, depth + 1, true);
                break;
            }
            case 0x3C:
                // A definition may refer to an earlier declaration as its origin. If that flag
                // counted, readFunction would throw the definition away.
                if (!origin && a.value) declaration = true;
                break;
            case 0x4D:
            case 0x01:
            case 0x1D:
            case 0x20:
            case 0x27:
            case 0x32:
            case 0x34:
            case 0x47:
            case 0x4C:
            case 0x2000:
            case 0x2001:
            case 0x2002: break;
            default: std::fprintf(stderr, "Unknown function attribute %02x\n", a.name);
            }
        }
        return declaration;
    }

    // Consumes the function's entry and its whole subtree, so callers must not skip its children
    // again. A declaration leaves no record.
    void readFunction(Cursor& c, const Entry& e, int depth) {
        DebugFunction f;
        if (applyFunctionAttributes(f, e, depth, false)) {
            skipChildren(c, e, depth + 1);
            return;
        }
        if (e.abbrev->children) {
            if (depth > kMaxDepth) {
                bad = true;
                return;
            }
            // Number of child lists still open. An inlined call with one variable raises it from 1
            // to 2, the variable joins the function's locals, the call's closing code 0 brings it
            // back to 1, and the function's own closing code ends the loop.
            int nesting = 1;
            while (nesting > 0 && !bad) {
                const Entry child = readEntry(c);
                if (child.code == 0) {
                    nesting--;
                    continue;
                }
                const u32 tag = child.abbrev->tag;
                if (tag == kTagFormalParameter) {
                    f.parameters.push_back(readVariable(child, depth + 1));
                } else if (tag == kTagLexicalBlock) {
                    readBlock(c, child, f, depth + 1);
                    continue;
                } else if (tag == kTagVariable) {
                    f.locals.push_back(readVariable(child, depth + 1));
                } else if (tag == kTagSubprogram) {
                    readFunction(c, child, depth + 1);
                    continue;
                } else if (tag == kTagUnspecifiedParameters || tag == kTagInlinedSubroutine) {
                    // Their children are read as if they were the function's own.
                    if (child.abbrev->children) nesting++;
                    continue;
                } else if (tag != kTagLabel && !isTypeTag(tag)) {
                    std::fprintf(stderr, "Unknown function TAG %02x\n", tag);
                }
                skipChildren(c, child, depth + 1);
            }
        }
        // Also reached when the data gave out midway, so a partly read function is kept. Nested
        // functions were stored during the loop and therefore stand before the one that encloses
        // them.
        unit.functions.push_back(std::move(f));
    }

    // Puts the variables of a block and its inner blocks into the function's single list of
    // locals, marked with the start address of their own block. The start is not inherited: a
    // block without attribute 0x11 has 0.
    void readBlock(Cursor& c, const Entry& e, DebugFunction& f, int depth) {
        u32 start = 0;
        for (const Attribute& a : e.attributes) {
            if (a.name == 0x11)
                start = a.value;
            else if (a.name != 0x01 && a.name != 0x12 && a.name != 0x55)
                std::fprintf(stderr, "Unknown block attribute %02x\n", a.name);
        }
        if (!e.abbrev->children) return;
        if (depth > kMaxDepth) {
            bad = true;
            return;
        }
        for (;;) {
            const Entry child = readEntry(c);
            if (child.code == 0) return;
            const u32 tag = child.abbrev->tag;
            if (tag == kTagVariable) {
                DebugVariable v = readVariable(child, depth + 1);
                if (!v.startScope) v.startScope = start;
                f.locals.push_back(v);
            } else if (tag == kTagLexicalBlock) {
                readBlock(c, child, f, depth + 1);
                // The inner block has consumed its own children, so skipChildren must not run for
                // it.
                continue;
            } else if (tag == kTagSubprogram) {
                readFunction(c, child, depth + 1);
                continue;
            } else if (tag != kTagLabel && tag != kTagInlinedSubroutine && !isTypeTag(tag)) {
                std::fprintf(stderr, "Unknown block TAG %02x\n", tag);
            }
            skipChildren(c, child, depth + 1);
        }
    }

    void readUnitEntries(Cursor& c) {
        // The first entry describes the unit itself, and its children are the top-level functions,
        // variables and types.
        const Entry cu = readEntry(c);
        if (cu.code == 0) return;
        for (const Attribute& a : cu.attributes) {
            switch (a.name) {
            case 0x03: unit.name = a.text; break;
            case 0x10:
                unit.hasLineInfo = true;
                unit.lineOffset = a.value;
                break;
            case 0x11: unit.lowPc = a.value; break;
            case 0x12: unit.highPc = a.value; break;
            case 0x1B: unit.compileDirectory = a.text; break;
            case 0x13:
            case 0x25:
            case 0x43:
            case 0x52: break;
            default: std::fprintf(stderr, "Unknown attribute %02x\n", a.name);
            }
        }
        if (!cu.abbrev->children) return;
        for (;;) {
            const Entry e = readEntry(c);
            if (e.code == 0) return;
            const u32 tag = e.abbrev->tag;
            if (tag == kTagSubprogram) {
                readFunction(c, e, 1);
                continue;
            }
            if (tag == kTagVariable) {
                unit.variables.push_back(readVariable(e, 1));
            } else if (!isTypeTag(tag)) {
                std::fprintf(stderr, "Unknown TAG %02x\n", tag);
                skipChildren(c, e, 1, "Unknown TAG %02x\n");
                continue;
            }
            skipChildren(c, e, 1);
        }
    }
};

// Runs the unit's line program, a small state machine over address, file and line, and stores the
// rows it emits. It needs unit.lineOffset, so the unit's entries must have been read before.
void readLineTable(const ElfSection& section, DebugUnit& unit) {
    if (!section.data) {
        std::fprintf(stderr, "No line information found\n");
        return;
    }
    if (unit.lineOffset >= section.size) return;
    const u8* sectionEnd = section.data + section.size;
    Cursor c{section.data + unit.lineOffset, sectionEnd};
    const u32 length = c.word();
    if (c.bad || length > u32(sectionEnd - c.p)) return;
    // Narrows the cursor to this table, so neither the header nor the program can run into the
    // next one.
    c.end = c.p + length;
    c.half(); // version
    const u32 headerLength = c.word();
    if (c.bad || headerLength > u32(c.end - c.p)) return;
    const u8* program = c.p + headerLength;
    const u32 minimumLength = c.byte();
    c.byte(); // default is-statement
    // The cast matters: a stored 0xFB means -5, not 251.
    const s8 lineBase = s8(c.byte());
    const u32 lineRange = c.byte();
    const u32 opcodeBase = c.byte();
    // A lineRange of 0 would divide by zero below, and an opcodeBase of 0 would make the count of
    // opcode lengths wrap. take steps over that table, one byte for each opcode from 1 to
    // opcodeBase - 1.
    if (c.bad || lineRange == 0 || opcodeBase == 0 || !c.take(opcodeBase - 1)) return;
    std::vector<u8> standardLengths(c.p - (opcodeBase - 1), c.p);
    // Steps over the directory list, which an empty text closes. A failed read yields "" as well,
    // so the loop ends either way.
    while (!c.bad && *c.text()) {
    }
    for (;;) {
        const char* name = c.text();
        if (c.bad || !*name) break;
        // The three numbers behind each file name are read just to reach the next name.
        c.uleb();
        c.uleb();
        c.uleb();
        unit.lineFiles.push_back(name);
    }
    if (c.bad) return;
    // The header length says where the program starts, past any fields of later versions.
    if (program > c.p) c.p = program;
    // File numbers count from 1. Number 0 and numbers past the list give "", so the program may
    // set any file number without a check there.
    auto fileName = [&](u32 file) -> const char* {
        return file >= 1 && file <= unit.lineFiles.size() ? unit.lineFiles[file - 1] : "";
    };
    u32 address = 0, file = 1;
    s32 line = 1;
    unit.lines.reserve(1000);
    while (c.p < c.end && !c.bad) {
        const u32 opcode = c.byte();
        if (opcode >= opcodeBase) {
            // One opcode moves both line and address, then emits a row. With lineBase -5,
            // lineRange 14, opcodeBase 13 and minimumLength 2, opcode 75 gives adjusted 62: the
            // line grows by -5 + 6 = 1 and the address by 2 * 4 = 8.
            const u32 adjusted = opcode - opcodeBase;
            line += lineBase + s32(adjusted % lineRange);
            address += minimumLength * (adjusted / lineRange);
            unit.lines.push_back({address, fileName(file), u32(line)});
            continue;
        }
        switch (opcode) {
        case 0: {
            const u32 size = c.uleb();
            // The size covers the sub-opcode and its operand. The end is worked out before they
            // are read and is held inside the table, so operand bytes left unread are skipped.
            const u8* next = c.p + (size <= u32(c.end - c.p) ? size : u32(c.end - c.p));
            const u32 sub = size ? c.byte() : 0;
            if (sub == 1) {
                // End of a sequence: the state returns to its starting values and no row is added.
                address = 0;
                file = 1;
                line = 1;
            } else if (sub == 2) {
                address = c.word();
            } else {
                std::fprintf(stderr, "Unknown extended LINE opcode %02x\n", sub);
                c.bad = true;
            }
            if (!c.bad) c.p = next;
            break;
        }
        case 1: unit.lines.push_back({address, fileName(file), u32(line)}); break;
        case 2: address += minimumLength * c.uleb(); break;
        case 3: line += c.sleb(); break;
        case 4: file = c.uleb(); break;
        case 5: c.uleb(); break;
        case 6:
        case 7: break;
        // Takes the address step of special opcode 255 without a row or a line change. With
        // opcodeBase 13, lineRange 14 and minimumLength 2 that is 2 * 17 = 34.
        case 8: address += minimumLength * ((255 - opcodeBase) / lineRange); break;
        // This operand is a plain two-byte number, not scaled by minimumLength.
        case 9: address += c.half(); break;
        default: // a standard opcode this reader does not know: skip its operands
            // The index is in range: 0 has its own case, and opcodes from opcodeBase up were
            // handled before the switch.
            for (u32 i = 0; i < standardLengths[opcode - 1]; i++)
                c.uleb();
        }
    }
    unit.lines.shrink_to_fit();
}

// Reads sets of address ranges. A set names its unit by offset, which readDebugInformation uses to
// join the two.
void readAddressRanges(const ElfSection& section, DebugInformation& out) {
    if (!section.data) {
        std::fprintf(stderr, "No aranges found\n");
        return;
    }
    const u8* sectionEnd = section.data + section.size;
    Cursor c{section.data, sectionEnd};
    while (c.p < sectionEnd && !c.bad) {
        const u8* setStart = c.p;
        const u32 length = c.word();
        // The 12 bytes are the 8 header bytes after the length and 4 of padding. A shorter set
        // would end before its first pair.
        if (c.bad || length < 12 || length > u32(sectionEnd - c.p)) return;
        Cursor s{c.p, c.p + length};
        s.half(); // version
        DebugRangeSet set;
        set.unitOffset = s.word();
        s.byte(); // address size
        s.byte(); // segment size
        // The pairs of 8 bytes start at a multiple of 8 from the start of the set, so the 12 bytes
        // of length and header are padded to 16.
        s.p = setStart + 16;
        for (;;) {
            const u32 address = s.word();
            const u32 size = s.word();
            // A pair of zeros closes the set. If the data ends first, the ranges read so far are
            // still stored.
            if (s.bad || (address == 0 && size == 0)) break;
            // Stored as start and exclusive end: address 0x08000100 with size 0x40 becomes
            // 0x08000100 to 0x08000140.
            set.ranges.push_back({address, address + size});
        }
        out.rangeSets.push_back(std::move(set));
        // Goes on by the stated length, wherever the pairs ended.
        c.p = setStart + 4 + length;
    }
}

// Reads two kinds of records: a CIE holds settings that many functions share, and an FDE covers
// one address range and points to its CIE. An error ends the reading, and the records stored so
// far remain.
void readFrames(const ElfSection& section, DebugInformation& out) {
    if (!section.data) return;
    const u8* sectionEnd = section.data + section.size;
    Cursor c{section.data, sectionEnd};
    while (c.p < sectionEnd) {
        const u8* recordStart = c.p;
        const u32 length = c.word();
        if (c.bad || length < 4 || length > u32(sectionEnd - c.p)) return;
        Cursor r{c.p, c.p + length};
        // The outer cursor moves on before the record is decoded, so the continue below reaches
        // the next record.
        c.p += length;
        const u32 id = r.word();
        // This id marks a CIE. In an FDE the same field holds the section offset of its CIE, which
        // is matched against cie->offset below.
        if (id == 0xFFFFFFFF) {
            auto cie = std::make_unique<FrameCie>();
            cie->offset = u32(recordStart - section.data);
            r.byte(); // version
            cie->augmentation = r.text();
            cie->codeAlignment = r.uleb();
            cie->dataAlignment = r.sleb();
            cie->returnAddressRegister = r.byte();
            if (r.bad) return;
            if (*cie->augmentation) {
                std::fprintf(stderr, "Error: augmentation not supported\n");
                return;
            }
            // The rest of the record is the instructions, kept as undecoded bytes.
            cie->instructions = r.p;
            cie->instructionLength = u32(r.end - r.p);
            out.cies.push_back(std::move(cie));
            continue;
        }
        const FrameCie* cie = nullptr;
        // Finds CIEs already read, so a CIE has to stand before the FDEs that use it. The list
        // owns them through unique_ptr, so the pointer kept in the FDE survives its growth.
        for (const auto& candidate : out.cies)
            if (candidate->offset == id) cie = candidate.get();
        if (!cie) {
            std::fprintf(stderr, "Cannot find CIE %08x\n", id);
            return;
        }
        FrameFde fde;
        fde.cie = cie;
        fde.initialLocation = r.word();
        fde.endLocation = fde.initialLocation + r.word();
        if (r.bad) return;
        fde.instructions = r.p;
        fde.instructionLength = u32(r.end - r.p);
        out.fdes.push_back(fde);
    }
}

} // namespace

// Takes seven bits from each byte, lowest group first, until a byte with a clear top bit: AC 02
// gives 44 + 2 * 128 = 300. count receives the bytes used, 0 for an empty range. A number cut off
// by end is returned as far as it goes, and Cursor::uleb detects that from the last byte.
u32 readUleb128(const u8* data, const u8* end, int* count) {
    u32 value = 0;
    int shift = 0, n = 0;
    while (data + n < end) {
        const u8 b = data[n++];
        // Shifting a u32 by 32 or more is undefined, so higher groups are dropped. Their bytes are
        // still counted, which keeps the caller in step with the data.
        if (shift < 32) value |= u32(b & 0x7F) << shift;
        shift += 7;
        if (!(b & 0x80)) break;
    }
    *count = n;
    return value;
}

s32 readSleb128(const u8* data, const u8* end, int* count) {
    u32 value = 0;
    int shift = 0, n = 0;
    u8 b = 0;
    while (data + n < end) {
        b = data[n++];
        if (shift < 32) value |= u32(b & 0x7F) << shift;
        shift += 7;
        if (!(b & 0x80)) break;
    }
    // Bit 0x40 of the last byte is the sign, copied into the bits above those read: 7F gives 0x7F
    // with ones from bit 7 up, which is -1. From a shift of 32 on there are no bits left to fill.
    if (shift < 32 && (b & 0x40)) value |= ~0u << shift;
    *count = n;
    return s32(value);
}

// Appends to out without clearing it. Units come first, then the range sets that are tied to them,
// then the frames.
void readDebugInformation(const DebugSections& sections, DebugInformation& out) {
    const ElfSection& info = sections.info;
    u32 offset = 0;
    while (info.data && offset + 11 <= info.size) {
        Cursor c{info.data + offset, info.data + info.size};
        const u32 length = c.word();
        // At least the 7 header bytes behind the length must fit, and the unit must end inside the
        // section. The loop condition guarantees offset + 11 bytes, so the subtraction cannot
        // wrap.
        if (length < 7 || length > info.size - offset - 4) break;
        const u8* unitEnd = info.data + offset + 4 + length;
        c.end = unitEnd;
        const u32 version = c.half();
        const u32 abbrevOffset = c.word();
        const u32 addressSize = c.byte();
        const u32 unitOffset = offset;
        // Moves to the next unit before the checks below, so their continue skips just this unit.
        // unitOffset keeps the start for the record.
        offset += 4 + length;
        if (version != 2) {
            std::fprintf(stderr, "Unsupported debugging information version %u\n", version);
            continue;
        }
        if (addressSize != 4) {
            std::fprintf(stderr, "Unsupported address size %u\n", addressSize);
            continue;
        }
        auto unit = std::make_unique<DebugUnit>();
        // These three fields must be set before any entry is read: readValue checks references
        // against offset and length, and cursorAt counts from start.
        unit->length = length;
        unit->start = info.data + unitOffset;
        unit->offset = unitOffset;
        UnitReader reader(sections, *unit, unitEnd);
        reader.readAbbrevTable(abbrevOffset);
        if (!reader.bad) reader.readUnitEntries(c);
        // Runs even if the entries were given up, so a damaged unit can still have line rows.
        readLineTable(sections.line, *unit);
        out.units.push_back(std::move(unit));
    }
    readAddressRanges(sections.aranges, out);
    // The units are linked after all range sets are stored, because ranges points at an element of
    // rangeSets and growth of that list could move it. The first set that names the unit is used.
    for (const auto& unit : out.units)
        for (const DebugRangeSet& set : out.rangeSets)
            if (set.unitOffset == unit->offset) {
                unit->ranges = &set;
                break;
            }
    readFrames(sections.frame, out);
}
