; HALT with IME off and an enabled interrupt pending does not halt, and the next opcode
; byte is read twice: INC B runs two times.
        .include "gb_common.inc"
        .area CODE (ABS)
        ENTRY
start:
        di
        ld b, #0
        ld a, #0x01
        ldh (IE), a
        ldh (IF), a
        halt
        inc b
        CHECKPOINT
