; Straight code for stepping one instruction at a time: a loop at 0x0200 of instructions
; one, two and three bytes long, interrupts off. Before it the halfword 0x1234 is stored
; at 0xC100 (little-endian) for the memory tools.
        .include "gb_common.inc"
        .area CODE (ABS)
        ENTRY
start:
        di
        ld a, #0x34
        ld (0xC100), a
        ld a, #0x12
        ld (0xC101), a
        jp block

        .org 0x0200
block:
        nop                     ; 0x0200, 1 byte
        ld a, #0x12             ; 0x0201, 2 bytes
        ld hl, #0xC000          ; 0x0203, 3 bytes
        ld (hl), a              ; 0x0206, 1 byte
        ld (0xC001), a          ; 0x0207, 3 bytes
        inc a                   ; 0x020A, 1 byte
        jr block                ; 0x020B, 2 bytes
