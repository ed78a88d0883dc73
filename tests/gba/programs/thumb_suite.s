@ Thumb instruction suite. Starts in ARM state, switches to Thumb and runs one case after
@ another; each case leaves its result in r0 and `record` appends r0 and the flags (bits
@ 3-0 = N Z C V) to the result table at 0x02000000 (8 bytes a case). Ends at a Thumb
@ breakpoint with r6 at the end of the table.
@ Registers: r6 table pointer, r7 flag word, r8-r12 the constants 0, 8, 4, 2, 1 (high
@ registers, so that building the flag word changes no flag), r4-r5 scratch.

        .arm
        .text
        .global _start
_start:
        ldr     sp, =0x03007F00
        ldr     r6, =0x02000000
        mov     r0, #0
        mov     r8, r0
        mov     r9, #8
        mov     r10, #4
        mov     r11, #2
        mov     r12, #1
        adr     r0, thumb_start + 1
        bx      r0
        .ltorg

        .thumb
@ r0 and the flags to the table; only high-register ADD/MOV and branches, no flag change.
        .macro record
        mov     r7, r8
        bpl     1f
        add     r7, r9
1:      bne     2f
        add     r7, r10
2:      bcc     3f
        add     r7, r11
3:      bvc     4f
        add     r7, r12
4:      stmia   r6!, {r0, r7}
        .endm

@ Flag presets: Z C (C set, V clear), Z (C and V clear), C V (N and Z clear).
        .macro flags_zc
        cmp     r0, r0
        .endm
        .macro flags_z
        mov     r5, #0
        cmn     r5, r5
        .endm
        .macro flags_cv
        ldr     r5, =0x80000000
        cmp     r5, r12
        .endm

        .macro pool
        b       1f
        .ltorg
1:
        .endm

        .align  2
thumb_start:
        @ 1: LSL #0 keeps C
        ldr     r1, =0x80000000
        flags_zc
        lsl     r0, r1, #0
        record
        @ 2: LSR #32
        flags_z
        lsr     r0, r1, #32
        record
        @ 3: ASR #32 of a negative value
        asr     r0, r1, #32
        record
        @ 4: LSL #1 carries bit 31 out
        ldr     r1, =0x80000001
        lsl     r0, r1, #1
        record
        @ 5: ADD register overflow
        ldr     r1, =0x7FFFFFFF
        mov     r2, #1
        add     r0, r1, r2
        record
        @ 6: SUB #0 sets C, clears V
        mov     r1, #0
        flags_cv
        sub     r0, r1, #0
        record
        @ 7: MOV #0 keeps C and V
        flags_cv
        mov     r0, #0
        record
        @ 8: ADC with carry in
        ldr     r0, =0xFFFFFFFF
        mov     r1, #0
        flags_zc
        adc     r0, r1
        record
        pool
        @ 9: SBC with borrow in
        mov     r0, #0
        mov     r1, #0
        flags_z
        sbc     r0, r1
        record
        @ 10: NEG of 0x80000000
        ldr     r1, =0x80000000
        neg     r0, r1
        record
        @ 11: LSL by register 32
        ldr     r0, =0x80000001
        mov     r1, #32
        lsl     r0, r1
        record
        @ 12: ROR by 32 leaves the value, C = bit 31
        ldr     r0, =0x80000001
        flags_z
        ror     r0, r1
        record
        @ 13: ASR by 40
        ldr     r0, =0x80000000
        mov     r1, #40
        asr     r0, r1
        record
        @ 14: LSR by 0 (bits 31-8 of Rs ignored) keeps C, sets N and Z from Rd
        mov     r0, #0
        ldr     r1, =0x100
        flags_cv
        lsr     r0, r1
        record
        @ 15: MUL keeps C and V
        ldr     r0, =0xFFFFFF00
        mov     r1, #2
        flags_cv
        mul     r0, r1
        record
        @ 16: MVN, BIC, ORR, EOR chain
        mov     r1, #0x0F
        mvn     r0, r1
        mov     r2, #0xF0
        bic     r0, r2
        mov     r2, #3
        orr     r0, r2
        eor     r0, r1
        record
        pool
        @ 17: CMP high registers: r8 (0) - r12 (1)
        cmp     r8, r12
        mov     r0, r8
        record
        @ 18: MOV r0, pc reads the instruction's address + 4
        .align  2
        mov     r0, pc
        adr     r1, 18f
18:     sub     r0, r1
        record
        @ 19: LDR register offset, misaligned: rotated
        ldr     r1, =data
        mov     r2, #1
        ldr     r0, [r1, r2]
        record
        @ 20: LDRSH at an odd address sign-extends the byte
        ldrsh   r0, [r1, r2]
        record
        @ 21: LDRH at an odd address rotates
        add     r3, r1, #1
        ldrh    r0, [r3, #0]
        record
        @ 22: LDRSB
        mov     r2, #3
        ldrsb   r0, [r1, r2]
        record
        @ 23: LDR SP-relative with a misaligned SP reads the four bytes at the address
        mov     r4, sp
        add     r3, r1, #1
        mov     sp, r3
        ldr     r0, [sp, #0]
        mov     sp, r4
        record
        @ 24: STRB and STRH, read back as a word
        ldr     r3, =0x02001000
        mov     r2, #0
        str     r2, [r3, #0]
        mov     r2, #0xAB
        strb    r2, [r3, #1]
        ldr     r2, =0x1234
        strh    r2, [r3, #2]
        ldr     r0, [r3, #0]
        record
        pool
        @ 25: PUSH with LR, POP into other registers
        mov     r4, sp
        mov     r0, #0x11
        mov     r1, #0x22
        mov     lr, r0
        push    {r0, r1, lr}
        pop     {r1, r2, r3}
        mov     r0, sp
        sub     r0, r4
        add     r0, r1
        add     r0, r2
        add     r0, r3
        record
        @ 26: STMIA with the base second in the list stores the new base
        ldr     r1, =0x02001000
        mov     r0, #0x77
        .hword  0xC103                  @ stmia r1!, {r0, r1}
        ldr     r2, =0x02001000
        ldr     r0, [r2, #4]
        sub     r0, r1
        record
        @ 27: STMIA with the base first stores its old value
        ldr     r0, =0x02001000
        stmia   r0!, {r0, r1}
        ldr     r0, [r2, #0]
        sub     r0, r2
        record
        @ 28: LDMIA with the base in the list keeps the loaded word
        ldr     r0, =0x02001000
        mov     r1, #0x55
        str     r1, [r0, #0]
        .hword  0xC803                  @ ldmia r0!, {r0, r1}
        record
        @ 29: empty lists change nothing
        ldr     r0, =0x02001000
        .hword  0xC000                  @ stmia r0!, {}
        .hword  0xC800                  @ ldmia r0!, {}
        .hword  0xB400                  @ push {}
        .hword  0xBC00                  @ pop {}
        sub     r0, r2
        record
        pool
        @ 30: POP {pc} with bit 0 set stays in Thumb state
        adr     r0, 30f
        add     r0, #1
        push    {r0}
        mov     r0, #0
        pop     {pc}
        mov     r0, #0xEE
        .align  2
30:     add     r0, #30
        record
        @ 31: conditional branches after 1 - 2 (N set, C, Z and V clear): each branch
        @ not taken adds its weight with a flag-free high-register ADD
        mov     r0, #0
        mov     r1, #1
        cmp     r1, #2
        blt     51f                     @ taken
        add     r0, r12
51:     bgt     52f
        add     r0, r11                 @ 2
52:     bcs     53f
        add     r0, r10                 @ 4
53:     bhi     54f
        add     r0, r9                  @ 8
54:     bmi     55f                     @ taken
        add     r0, r12
55:     bls     56f                     @ taken
        add     r0, r12
56:     bne     57f                     @ taken
        add     r0, r12
57:     bge     58f
        add     r0, r9                  @ 8
58:     bvs     59f
        add     r0, r10                 @ 4
59:     bpl     60f
        add     r0, r11                 @ 2
60:     bcc     61f                     @ taken
        add     r0, r12
61:     beq     62f
        add     r0, r12                 @ 1
62:     record
        @ 32: long branch with link and return through BX LR
        mov     r0, #0
        bl      far_sub
        record
        @ 33: the return address: the instruction after the BL, bit 0 set
        .align  2
        bl      lr_sub
        mov     r1, pc
        sub     r1, #4
        sub     r0, r1
        record
        pool
        @ 34: BX to ARM and back
        ldr     r0, =arm_sub
        bx      r0
        .align  2
arm_back:
        record
        @ 35: MOV pc, lr stays Thumb (bit 0 ignored)
        adr     r0, 35f
        add     r0, #1
        mov     lr, r0
        mov     r0, #35
        mov     pc, lr
        mov     r0, #0xEE
        .align  2
35:     record
        @ 36: ADD pc, register
        adr     r0, 36f
        mov     r1, pc
        sub     r0, r1
        sub     r0, #6                  @ r0 = 36 - (the ADD's address + 4)
        add     pc, r0
        mov     r0, #0xEE
        mov     r0, #0xEE
        .align  2
36:     mov     r0, #36
        record
        pool
        @ 37: SWI 0x0D answers the BIOS checksum
        swi     0x0D
        record
        @ 38: the debug prints: SWI 0xFF with r0, AND r0, r0 with r2
        ldr     r0, =text_swi
        swi     0xFF
        ldr     r2, =text_and
        ldr     r0, =0xC0DED00D
        and     r0, r0
        record
        @ 39: ADD Rd, SP and SUB SP
        mov     r4, sp
        sub     sp, #8
        add     r0, sp, #12
        mov     sp, r4
        sub     r0, r4
        record
        @ 40: LDR PC-relative from a halfword-aligned instruction
        .align  2
        nop
        ldr     r0, 40f
        b       41f
        .align  2
40:     .word   0xFEEDC0DE
41:     record
        @ 41-43: ADD, CMP and MOV in the high-register form with two low registers (H1 = H2 =
        @ 0), as assemblers for later cores emit them: the processor runs them all the same
        @ 41: MOV r0, r1 keeps the flags
        ldr     r1, =0x12345678
        flags_cv
        .hword  0x4608                  @ mov r0, r1
        record
        @ 42: ADD r0, r1 keeps the flags
        ldr     r0, =0x7FFFFFFF
        mov     r1, #1
        flags_z
        .hword  0x4408                  @ add r0, r1
        record
        @ 43: CMP r0, r1 sets them
        mov     r0, #1
        mov     r1, #2
        flags_zc
        .hword  0x4508                  @ cmp r0, r1
        record
        .hword  0xBE00                  @ breakpoint

        .align  2
        .ltorg
        .space  4096                    @ beyond a short branch's reach
far_sub:
        mov     r0, #32
        bx      lr
lr_sub:
        mov     r0, lr
        bx      lr

        .arm
        .align  2
arm_sub:
        mrs     r0, cpsr
        and     r0, r0, #0x20           @ 0: ARM state
        add     r0, r0, #34
        ldr     r1, =arm_back
        orr     r1, r1, #1
        bx      r1
        .ltorg

        .align  2
data:   .word   0x8034C2F1
text_swi:
        .asciz  "swi print;"
text_and:
        .asciz  "and print;"
