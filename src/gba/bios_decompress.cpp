#include "gba/bios_decompress.h"

void hleBitUnPack() {}
void hleLz77UnCompWram() {}
void hleLz77UnCompVram() {}
void hleHuffUnComp() {}
void hleRlUnCompWram() {}
void hleRlUnCompVram() {}
void hleDiff8bitUnFilterWram() {}
void hleDiff8bitUnFilterVram() {}
void hleDiff16bitUnFilter() {}
