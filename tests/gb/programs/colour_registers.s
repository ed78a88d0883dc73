; Writes 0x00 and then 0x01 to each colour-only register and reads it back, recording the
; pairs at 0xC000 (two bytes a register, in the order of the table below), then takes
; the branch a game takes to find colour hardware: VBK bank 0 reads back bit 0 clear only
; there. 0xC040 = 0x11 on colour hardware, 0x00 on mono. Ends at a checkpoint.
        .include "gb_common.inc"
        .area CODE (ABS)
        ENTRY
start:
        di
        ld sp, #0xCFF0
        ld hl, #registers
        ld de, #0xC000
next:
        ld a, (hl+)
        or a
        jr z, detect
        ld c, a
        xor a
        ldh (c), a
        ldh a, (c)
        ld (de), a
        inc de
        ld a, #1
        ldh (c), a
        ldh a, (c)
        ld (de), a
        inc de
        jr next
detect:
        xor a
        ldh (c), a
        ldh (0x4F), a
        ldh a, (0x4F)
        and #1
        ld a, #0x11
        jr z, colour
        xor a
colour:
        ld (0xC040), a
        CHECKPOINT
idle:
        jr idle

; KEY1, VBK, HDMA1-HDMA5, BCPS, BCPD, OCPS, OCPD, SVBK
registers:
        .db 0x4D, 0x4F, 0x51, 0x52, 0x53, 0x54, 0x55, 0x68, 0x69, 0x6A, 0x6B, 0x70, 0x00
