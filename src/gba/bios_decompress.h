#pragma once

// The BIOS calls 0x10-0x18 that unpack, decompress and un-filter data. Each reads its
// arguments from r0-r2 and changes no register; the dispatcher charges their delay first.
void hleBitUnPack();
void hleLz77UnCompWram();
void hleLz77UnCompVram();
void hleHuffUnComp();
void hleRlUnCompWram();
void hleRlUnCompVram();
void hleDiff8bitUnFilterWram();
void hleDiff8bitUnFilterVram();
void hleDiff16bitUnFilter();
