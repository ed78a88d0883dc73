; Keeps every part of the machine busy, frame after frame, for the save-state tests: the
; picture scrolls over generated tiles, the palette moves, three sound channels play, the
; timer interrupt counts, cartridge RAM is written (when there is some), and on colour
; hardware the program runs in double speed, starts an HBlank HDMA every frame and
; switches work RAM banks.
        .include "gb_common.inc"
        NR12 = 0x12
        NR13 = 0x13
        NR14 = 0x14
        NR30 = 0x1A
        NR32 = 0x1C
        NR33 = 0x1D
        NR34 = 0x1E
        NR42 = 0x21
        NR43 = 0x22
        NR44 = 0x23
        NR50 = 0x24
        NR51 = 0x25
        NR52 = 0x26
        SCY  = 0x42
        SCX  = 0x43
        BGP  = 0x47
        BCPS = 0x68
        BCPD = 0x69
        SVBK = 0x70
        FRAMES = 0xC000
        TICKS  = 0xC001
        COLOUR = 0xC002
        .area CODE (ABS)
        .org 0x40
        jp vblank
        .org 0x50
        jp timer
        ENTRY
start:
        di
        ld sp, #0xCFF0
        ld hl, #COLOUR
        ld (hl), #0
        cp #0x11
        jr nz, lcd_off
        ld (hl), #1
        ld a, #0x01
        ldh (KEY1), a
        stop
lcd_off:
        ldh a, (LY)
        cp #144
        jr nz, lcd_off
        xor a
        ldh (LCDC), a
        ld hl, #0x8000
tiles:
        ld a, l
        xor h
        rlca
        ld (hl+), a
        ld a, h
        cp #0x98
        jr nz, tiles
tile_map:
        ld a, l
        ld (hl+), a
        ld a, h
        cp #0x9C
        jr nz, tile_map
        ld hl, #0xFF30
wave:
        ld a, l
        swap a
        ld (hl+), a
        ld a, l
        cp #0x40
        jr nz, wave
        ld a, #0x80
        ldh (NR52), a
        ld a, #0x77
        ldh (NR50), a
        ld a, #0xFF
        ldh (NR51), a
        ld a, #0x80
        ldh (NR30), a
        ld a, #0x20
        ldh (NR32), a
        ld a, #0x0A
        ld (0x0000), a
        ld a, #0x05
        ldh (TAC), a
        ld a, #0xE4
        ldh (BGP), a
        ld a, #0x91
        ldh (LCDC), a
        ld a, #0x05
        ldh (IE), a
        xor a
        ldh (IF), a
        ei
idle:
        halt
        nop
        jr idle

vblank:
        push af
        push hl
        ld hl, #FRAMES
        inc (hl)
        ld a, (hl)
        ldh (SCX), a
        rrca
        ldh (SCY), a
        ld hl, #0xA000
        ld l, a
        ld (hl), a
        ld a, (FRAMES)
        rlca
        rlca
        ldh (BGP), a
        ld a, (FRAMES)
        and #7
        jr nz, sound_done
        ld a, #0xF3
        ldh (NR12), a
        ld a, (FRAMES)
        ldh (NR13), a
        ld a, #0x86
        ldh (NR14), a
        ld a, #0xA2
        ldh (NR42), a
        ld a, (FRAMES)
        and #0x37
        ldh (NR43), a
        ld a, #0x80
        ldh (NR44), a
        ld a, (FRAMES)
        ldh (NR33), a
        ld a, #0x85
        ldh (NR34), a
sound_done:
        ld a, (COLOUR)
        or a
        jr z, vblank_done
        ld a, #0xC2
        ldh (HDMA1), a
        xor a
        ldh (HDMA2), a
        ld a, #0x88
        ldh (HDMA3), a
        xor a
        ldh (HDMA4), a
        ld a, #0x87
        ldh (HDMA5), a
        ld a, #0x80
        ldh (BCPS), a
        ld a, (FRAMES)
        ldh (BCPD), a
        cpl
        ldh (BCPD), a
vblank_done:
        pop hl
        pop af
        reti

timer:
        push af
        push hl
        ld hl, #TICKS
        inc (hl)
        ld a, (hl)
        ld (0xC200), a
        ld (0xC2FF), a
        and #7
        ldh (SVBK), a
        ld (0xD000), a
        ld hl, #0xA100
        ld l, a
        ld a, (TICKS)
        ld (hl), a
        pop hl
        pop af
        reti
