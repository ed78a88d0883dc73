#pragma once

// The Game Boy Printer.

#include "gba/types.h"

// The Game Boy Printer on the serial port: packets in, one page of 2-bit tiles out.
constexpr int kGbPrinterPacketBytes = 1024;
constexpr int kGbPrinterPageBytes = 5760; // 160 x 144 pixels at 2 bits, in tile format
constexpr int kGbPrinterPageWidth = 160;
constexpr int kGbPrinterPageHeight = 144;
constexpr u8 kGbPrinterId = 0x81;

extern u8 gbPrinterPacket[kGbPrinterPacketBytes];
extern u8 gbPrinterPage[kGbPrinterPageBytes];
extern int gbPrinterPageLength;
extern int gbPrinterState;        // 0-7
extern int gbPrinterPacketLength; // bytes received of the packet (stored while they fit)
extern int gbPrinterDataLength;
extern u8 gbPrinterReply;
extern u8 gbPrinterStatus;

// One byte from the Game Boy; returns the byte the printer sends back.
u8 gbPrinterSerialByte(u8 byte);
// Runs the command of a complete packet whose checksum matched.
void gbPrinterExecute();
bool gbPrinterChecksumMatches();
// Resets the receiver and empties the page.
void gbPrinterClear();
// Hands the page to the front end's printer window.
void gbPrinterOutputPage();
// The shade (0 white - 3 black) of a page pixel.
int gbPrinterPagePixel(int x, int y);
// Writes the page as an 8-bit grey PNG; false when the file cannot be written.
bool gbPrinterWritePagePng(const char* path);
