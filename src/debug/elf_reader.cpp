#include "debug/elf_reader.h"

#include "services/shell_services.h"

bool loadElfFile(const char* path, int*, std::FILE* file) {
    if (file) std::fclose(file);
    showErrorBox(0, "Not a valid ELF file %s", path);
    return false;
}

void freeElfDebugData() {}
