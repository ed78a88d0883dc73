; A frame loop for the cheat tests. The VBlank handler adds 3 to the counter at 0xC010,
; copies the three bytes at 0xC030-0xC032 (which only GameShark codes set) to 0xC040-0xC042
; and clears them, and copies the ROM byte at 0x0800 to 0xC020 (a Game Genie code can
; replace it).
        .include "gb_common.inc"
        COUNTER = 0xC010
        ROMCOPY = 0xC020
        SHARK   = 0xC030
        SEEN    = 0xC040
        .area CODE (ABS)
        .org 0x40
        jp vblank
        ENTRY
start:
        di
        ld sp, #0xCFF0
        xor a
        ld hl, #COUNTER
        ld (hl), a
        ld hl, #SHARK
        ld (hl+), a
        ld (hl+), a
        ld (hl), a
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
        ld a, (hl)
        add a, #3
        ld (hl), a
        ld a, (SHARK)
        ld (SEEN), a
        ld a, (SHARK + 1)
        ld (SEEN + 1), a
        ld a, (SHARK + 2)
        ld (SEEN + 2), a
        xor a
        ld (SHARK), a
        ld (SHARK + 1), a
        ld (SHARK + 2), a
        ld a, (0x0800)
        ld (ROMCOPY), a
        pop hl
        pop af
        reti

        .org 0x0800
        .db 0x11
