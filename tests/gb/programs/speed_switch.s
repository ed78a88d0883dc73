; STOP with KEY1 bit 0 switches speed and pauses the processor: checkpoints 1 and 2 take
; the switch into double speed between them, 2 and 3 the switch back. B and C hold KEY1
; after each switch.
        .include "gb_common.inc"
        .area CODE (ABS)
        ENTRY
start:
        di
        ld a, #0x01
        ldh (KEY1), a
        CHECKPOINT
        stop
        ldh a, (KEY1)
        ld b, a
        ld a, #0x01
        ldh (KEY1), a
        CHECKPOINT
        stop
        ldh a, (KEY1)
        ld c, a
        CHECKPOINT
