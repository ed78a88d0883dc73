; Interrupt entries whose push of PC writes IE (0xFFFF). The processor picks the vector
; after pushing PC's high byte: when that byte lands on IE (SP 0x0000), the new IE decides
; which interrupt is entered, and with nothing enabled and pending left it jumps to 0x0000
; and acknowledges none. The low byte lands on IE (SP 0x0001) only after the choice.
; Every vector loads E with its own number and reports at the checkpoint; HL holds the
; case to go on with. Each case sits at an address whose high byte is the new IE.
        .include "gb_common.inc"
        .area CODE (ABS)

        .org 0x00
        ld e, #0x00
        jp report
        .org 0x40
        ld e, #0x40
        jp report
        .org 0x48
        ld e, #0x48
        jp report
        .org 0x50
        ld e, #0x50
        jp report
        .org 0x58
        ld e, #0x58
        jp report
        .org 0x60
        ld e, #0x60
        jp report

        ENTRY
start:
        di
        xor a
        ldh (STAT), a           ; no STAT source raises IF bit 1
        ldh (TAC), a            ; nor the timer bit 2
        ldh (IE), a
        jp push_clears_enable

report:
        CHECKPOINT
        jp (hl)

; (a) Timer pending and enabled; the high byte 0x02 leaves IE = STAT only: nothing left,
; PC goes to 0x0000 and IF keeps the timer bit.
        .org 0x0200
push_clears_enable:
        ld sp, #0x0000
        ld hl, #push_enables_other
        ld a, #0x04
        ldh (IE), a
        ldh (IF), a
        ei
        nop
        ld e, #0xEE             ; not reached
        jp report

; (b) Serial and timer pending, only serial enabled; the high byte 0x04 enables the timer
; alone: the timer's vector is taken and only its IF bit cleared.
        .org 0x0400
push_enables_other:
        ld sp, #0x0000
        ld hl, #push_keeps_enable
        ld a, #0x08
        ldh (IE), a
        ld a, #0x0C
        ldh (IF), a
        ei
        nop
        ld e, #0xEE
        jp report

; (c) Timer pending and enabled; the high byte 0x04 keeps it enabled: its vector as usual.
        .org 0x0480
push_keeps_enable:
        ld sp, #0x0000
        ld hl, #low_byte_on_ie
        ld a, #0x04
        ldh (IE), a
        ldh (IF), a
        ei
        nop
        ld e, #0xEE
        jp report

; (d) SP 0x0001: the high byte goes to ROM, the low byte (0x12, no timer bit) to IE after
; the vector is chosen: the timer is still entered.
        .org 0x0600
low_byte_on_ie:
        ld sp, #0x0001
        ld hl, #done
        ld a, #0x04
        ldh (IE), a
        ldh (IF), a
        nop
        nop
        nop
        nop
        ei
        nop
        ; 0x0612: the return address
        ld e, #0xEE
        jp report

done:
        ld e, #0xDD
        CHECKPOINT
