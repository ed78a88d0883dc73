; A general HDMA of 2048 bytes from work RAM to video RAM: checkpoints 1 and 2 take the
; HDMA5 write between them; A holds HDMA5 read back after.
        .include "gb_common.inc"
        .area CODE (ABS)
        ENTRY
start:
        di
        ld hl, #0xC000
        ld bc, #0x0800
fill:
        ld a, l
        xor h
        ld (hl+), a
        dec bc
        ld a, b
        or c
        jr nz, fill
        ld a, #0xC0
        ldh (HDMA1), a
        xor a
        ldh (HDMA2), a
        ldh (HDMA4), a
        ld a, #0x80
        ldh (HDMA3), a
        ld a, #0x7F
        CHECKPOINT
        ldh (HDMA5), a
        CHECKPOINT
        ldh a, (HDMA5)
        CHECKPOINT
