; For the window tests of the RAM tools and the cheats: a blank screen whose shade is the
; background palette the VBlank handler copies from the ROM byte at 0x0800 (0: white), so
; a Game Genie code that replaces that byte changes the picture; the handler also adds 1 to
; the 16-bit counter at 0xC010.
        .include "gb_common.inc"
        BGP     = 0x47
        COUNTER = 0xC010
        .area CODE (ABS)
        .org 0x40
        jp vblank
        ENTRY
start:
        di
        ld sp, #0xCFF0
wait_vblank:
        ldh a, (LY)
        cp #144
        jr nz, wait_vblank
        xor a
        ldh (LCDC), a
        ; Tiles and maps cleared: every pixel is colour 0.
        ld hl, #0x8000
clear:
        xor a
        ld (hl+), a
        ld a, h
        cp #0xA0
        jr nz, clear
        xor a
        ld (COUNTER), a
        ld (COUNTER + 1), a
        ld a, #0x01
        ldh (IE), a
        xor a
        ldh (IF), a
        ld a, #0x91
        ldh (LCDC), a
        ei
loop:
        halt
        nop
        jr loop

vblank:
        push af
        push hl
        ld hl, #COUNTER
        inc (hl)
        jr nz, counted
        inc hl
        inc (hl)
counted:
        ld a, (0x0800)
        ldh (BGP), a
        pop hl
        pop af
        reti

        .org 0x0800
        .db 0x00
