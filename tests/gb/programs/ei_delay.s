; EI takes effect after the next instruction: with an interrupt pending, one INC B runs
; before the handler, whose return address is the second INC B.
        .include "gb_common.inc"
        .area CODE (ABS)
        .org 0x40
        pop de                  ; return address
        ld hl, #second
        CHECKPOINT
        ENTRY
start:
        di
        ld b, #0
        ld a, #0x01
        ldh (IE), a
        ldh (IF), a             ; VBlank pending
        ei
        inc b
second:
        inc b
        ld b, #0xEE             ; not reached
        CHECKPOINT
