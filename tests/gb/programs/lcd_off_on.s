; Switches the LCD off at the start of VBlank and on again.
; Checkpoint 1: LCD off: B = LY read, C = STAT read.
; Checkpoint 2: right after switching on: B = LY, C = STAT.
; Then the LCD goes off again and the program idles, for the free-running frame count.
        .include "gb_common.inc"
        .area CODE (ABS)
        ENTRY
start:
        di
wait_vblank:
        ldh a, (LY)
        cp #144
        jr nz, wait_vblank
        ld a, #0x11
        ldh (LCDC), a           ; LCD off
        ldh a, (LY)
        ld b, a
        ldh a, (STAT)
        ld c, a
        CHECKPOINT
        ld a, #0x91
        ldh (LCDC), a           ; LCD on
        ldh a, (LY)
        ld b, a
        ldh a, (STAT)
        ld c, a
        CHECKPOINT
        ld a, #0x11
        ldh (LCDC), a
idle:
        jr idle
