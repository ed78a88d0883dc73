#pragma once

#include <memory>
#include <vector>

#include "gba/types.h"

// Debug information of a DWARF 2 ELF file. Texts point into the loaded image (inline
// strings, ".debug_str", the line program header) and live as long as it.

struct DwarfBlock {
    u32 length = 0;
    const u8* data = nullptr;
};

struct DebugType;

struct DebugVariable {
    const char* name = nullptr;
    u32 file = 0;
    u32 line = 0;
    bool external = false;
    DebugType* type = nullptr;
    DwarfBlock location;
    u32 startScope = 0;
};

struct DebugMember {
    const char* name = nullptr;
    DebugType* type = nullptr;
    u32 bitSize = 0;
    u32 bitOffset = 0;
    u32 byteSize = 0;
    DwarfBlock location;
};

struct DebugEnumerator {
    const char* name = nullptr;
    s32 value = 0;
};

enum class DebugTypeKind : u8 {
    Base,
    Pointer,
    Subroutine,
    Void,
    Array,
    Structure,
    Reference,
    Enumeration,
    Union,
};

struct DebugType {
    u32 offset = 0; // of its entry within the unit: its identity
    DebugTypeKind kind = DebugTypeKind::Void;
    const char* name = nullptr;
    u32 encoding = 0;
    u32 size = 0;
    u32 bitSize = 0;
    DebugType* target = nullptr; // pointers and references; array elements
    std::vector<u32> dimensions; // arrays: upper bound + 1 each
    std::vector<DebugEnumerator> enumerators;
    std::vector<DebugMember> members;      // structures and unions
    DebugType* returnType = nullptr;       // subroutines
    std::vector<DebugVariable> parameters; // subroutines
};

struct DebugFunction {
    const char* name = nullptr;
    u32 lowPc = 0;
    u32 highPc = 0;
    u32 file = 0;
    u32 line = 0;
    bool external = false;
    DebugType* returnType = nullptr;
    std::vector<DebugVariable> parameters;
    std::vector<DebugVariable> locals;
    DwarfBlock frameBase;
};

struct DebugLineRow {
    u32 address;
    const char* file;
    u32 line;
};

struct DebugAddressRange {
    u32 start;
    u32 end; // exclusive
};

struct DebugRangeSet {
    u32 unitOffset; // of its unit within ".debug_info"
    std::vector<DebugAddressRange> ranges;
};

struct DebugUnit {
    u32 length = 0;
    const u8* start = nullptr; // the unit's first byte in ".debug_info"
    u32 offset = 0;            // within ".debug_info"
    const DebugRangeSet* ranges = nullptr;
    const char* name = nullptr;
    const char* compileDirectory = nullptr;
    u32 lowPc = 0;
    u32 highPc = 0;
    bool hasLineInfo = false;
    u32 lineOffset = 0;
    std::vector<const char*> lineFiles;
    std::vector<DebugLineRow> lines;
    std::vector<DebugFunction> functions; // reading order
    std::vector<DebugVariable> variables;
    std::vector<std::unique_ptr<DebugType>> types;
};

struct FrameCie {
    u32 offset; // within ".debug_frame"
    const char* augmentation;
    u32 codeAlignment;
    s32 dataAlignment;
    u8 returnAddressRegister;
    const u8* instructions;
    u32 instructionLength;
};

struct FrameFde {
    const FrameCie* cie;
    u32 initialLocation;
    u32 endLocation;
    const u8* instructions;
    u32 instructionLength;
};

struct DebugInformation {
    std::vector<std::unique_ptr<DebugUnit>> units; // file order
    std::vector<DebugRangeSet> rangeSets;
    std::vector<std::unique_ptr<FrameCie>> cies;
    std::vector<FrameFde> fdes;
};

// A section of the image: its bytes, or none (data null).
struct ElfSection {
    const u8* data = nullptr;
    u32 size = 0;
};

struct DebugSections {
    ElfSection info, abbrev, str, line, aranges, frame;
};

// Reads every unit, then the address ranges, matches them to the units, then the frame
// records. Diagnostics go to standard error; bad data ends the read of what holds it
// and never reads outside its section.
void readDebugInformation(const DebugSections& sections, DebugInformation& out);

// LEB128 numbers as published; count receives the bytes read. Never reads at or past
// end (a number cut short there ends).
u32 readUleb128(const u8* data, const u8* end, int* count);
s32 readSleb128(const u8* data, const u8* end, int* count);
