; An internal-clock transfer of one byte: the halted processor wakes on the serial
; interrupt 8 bits of 128 ticks later. Checkpoint 1 follows the SC write, checkpoint 2
; the wake-up; A holds SB and C the IF bits then.
        .include "gb_common.inc"
        .area CODE (ABS)
        ENTRY
start:
        di
        xor a
        ldh (IF), a
        ld a, #0x08
        ldh (IE), a
        ld a, #0x5A
        ldh (SB), a
        ld a, #0x81
        ldh (SC), a
        CHECKPOINT
        halt
        ldh a, (IF)
        ld c, a
        ldh a, (SB)
        CHECKPOINT
