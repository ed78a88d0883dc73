; A busy mono machine for the speed benchmark: background, window and 40 objects on,
; object DMA at every VBlank, a fast timer interrupt scrolling the background, and a
; processor that never halts, copying work RAM around.
        .include "gb_common.inc"
        SCX = 0x43
        WY = 0x4A
        WX = 0x4B
        BGP = 0x47
        OBP0 = 0x48
        DMA = 0x46
        .area CODE (ABS)
        .org 0x40
        push af
        call 0xFF80
        pop af
        reti
        .org 0x50
        push af
        ldh a, (SCX)
        inc a
        ldh (SCX), a
        pop af
        reti
        ENTRY
start:
        di
        ld sp, #0xDFF0
        xor a
        ldh (LCDC), a
        ld hl, #0x8000          ; tiles and maps: a pattern from the address
1$:     ld a, l
        xor h
        ld (hl+), a
        ld a, h
        cp #0xA0
        jr nz, 1$
        ld hl, #0xC100          ; 40 objects spread over the screen
2$:     ld a, l
        add a, a
        ld (hl+), a
        ld a, l
        cp #0xA0
        jr nz, 2$
        ld hl, #dma_routine
        ld de, #0xFF80
        ld b, #dma_end - dma_routine
3$:     ld a, (hl+)
        ld (de), a
        inc de
        dec b
        jr nz, 3$
        ld a, #0xE4
        ldh (BGP), a
        ldh (OBP0), a
        ld a, #80
        ldh (WY), a
        ld a, #47
        ldh (WX), a
        ld a, #0x05             ; timer at 16 ticks per count
        ldh (TAC), a
        ld a, #0x05             ; VBlank and timer interrupts
        ldh (IE), a
        xor a
        ldh (IF), a
        ld a, #0xF3
        ldh (LCDC), a
        ei
main:
        ld hl, #0xC200
        ld de, #0xC600
        ld bc, #0x0300
4$:     ld a, (hl+)
        inc a
        ld (de), a
        inc de
        dec bc
        ld a, b
        or c
        jr nz, 4$
        jr main

dma_routine:
        ld a, #0xC1
        ldh (DMA), a
        ld a, #40
5$:     dec a
        jr nz, 5$
        ret
dma_end:
