; Sound: channel 2 at 50 % duty, volume 15 without envelope, frequency 0x700 (a period of
; 256), to both sides at master volume 7; then spins.
        .include "gb_common.inc"
        NR21 = 0x16
        NR22 = 0x17
        NR23 = 0x18
        NR24 = 0x19
        NR50 = 0x24
        NR51 = 0x25
        NR52 = 0x26
        .area CODE (ABS)
        ENTRY
start:
        di
        ld a, #0x80
        ldh (NR52), a
        ld a, #0x77
        ldh (NR50), a
        ld a, #0x22
        ldh (NR51), a
        ld a, #0x80
        ldh (NR21), a
        ld a, #0xF0
        ldh (NR22), a
        xor a
        ldh (NR23), a
        ld a, #0x87
        ldh (NR24), a
idle:
        jr idle
