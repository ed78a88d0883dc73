@ ARM instruction suite: each case leaves its results, one word at a time, in the table
@ at 0x02000000 (r11 walks it); test_arm_suite.cpp holds the expected words. Scratch
@ memory: r9 = 0x02001000. Ends at the breakpoint opcode.
        .arm
        .text
        .global _start

        .macro  put reg
        str     \reg, [r11], #4
        .endm
        @ The condition flags as a nibble NZCV.
        .macro  putflags
        mrs     r10, cpsr
        mov     r10, r10, lsr #28
        str     r10, [r11], #4
        .endm
        .macro  flags value
        msr     cpsr_f, #\value
        .endm

_start:
        mov     r11, #0x02000000
        add     r9, r11, #0x1000

@ ---- barrel shifter edge cases (MOVS) ----
        ldr     r1, =0x80000001
        flags   0
        movs    r0, r1, lsr #32         @ LSR #0 in the opcode
        put     r0
        putflags
        flags   0
        movs    r0, r1, asr #32
        put     r0
        putflags
        flags   0x20000000
        movs    r0, r1, rrx
        put     r0
        putflags
        flags   0x20000000
        movs    r0, r1, lsl #0
        put     r0
        putflags
        mov     r2, #0x100
        flags   0x20000000
        movs    r0, r1, lsl r2          @ low byte 0: nothing shifted, C kept
        put     r0
        putflags
        mov     r2, #32
        flags   0
        movs    r0, r1, lsl r2
        put     r0
        putflags
        mov     r2, #33
        flags   0x20000000
        movs    r0, r1, lsl r2
        put     r0
        putflags
        mov     r2, #32
        flags   0
        movs    r0, r1, lsr r2
        put     r0
        putflags
        mov     r2, #33
        flags   0x20000000
        movs    r0, r1, lsr r2
        put     r0
        putflags
        mov     r2, #40
        flags   0
        movs    r0, r1, asr r2
        put     r0
        putflags
        mov     r2, #64
        flags   0
        movs    r0, r1, ror r2
        put     r0
        putflags
        mov     r2, #33
        flags   0
        movs    r0, r1, ror r2
        put     r0
        putflags
        mov     r2, #4
        flags   0x20000000
        movs    r0, r1, lsr r2
        put     r0
        putflags
        flags   0
        .word   0xE3B00102              @ movs r0, #0x80000000 as 2 rotated right by 2
        put     r0
        putflags
        flags   0x20000000
        movs    r0, #0xFF               @ rotate 0 keeps C
        put     r0
        putflags
        flags   0x10000000
        ands    r0, r1, r1              @ logical operations keep V
        put     r0
        putflags

@ ---- arithmetic flags ----
        ldr     r1, =0x7FFFFFFF
        flags   0
        adds    r0, r1, #1
        put     r0
        putflags
        mov     r1, #0
        subs    r0, r1, #1
        put     r0
        putflags
        mov     r1, #5
        cmp     r1, r1
        putflags
        mov     r1, #0
        flags   0
        sbcs    r0, r1, #0
        put     r0
        putflags
        mov     r1, #5
        mov     r2, #3
        flags   0x20000000
        rscs    r0, r1, r2
        put     r0
        putflags
        mvn     r1, #0
        flags   0x20000000
        adcs    r0, r1, #0
        put     r0
        putflags
        ldr     r1, =0x7FFFFFFF
        flags   0x20000000
        adcs    r0, r1, #0
        put     r0
        putflags
        mov     r1, #0x80000000
        subs    r0, r1, #1
        put     r0
        putflags
        mov     r1, #1
        rsbs    r0, r1, #0
        put     r0
        putflags
        mvn     r1, #0
        cmn     r1, #1
        putflags
        mov     r1, #0xF0
        flags   0x20000000
        tst     r1, #0x0F
        putflags
        flags   0
        teq     r1, r1
        putflags
        mov     r1, #0xFF
        bics    r0, r1, #0x0F
        put     r0
        putflags
        mvns    r0, #0
        put     r0
        putflags
        mov     r1, #1
        mov     r2, #0x10
        orr     r0, r1, r2, lsl #4
        put     r0
        eor     r0, r1, r2, lsl #4
        put     r0

@ ---- r15 as an operand: the instruction's address + 8 ----
pc_imm:
        add     r0, pc, #0
        adr     r3, pc_imm
        sub     r0, r0, r3
        put     r0
        mov     r1, #0
        mov     r2, #0
pc_reg_shift:
        .word   0xE081021F              @ add r0, r1, pc, lsl r2
        adr     r3, pc_reg_shift
        sub     r0, r0, r3
        put     r0

@ ---- writes to r15 ----
        adr     r0, pc_target
        add     r0, r0, #3              @ bits 1-0 are dropped
        mov     r5, #0
        mov     pc, r0
        mov     r5, #1
pc_target:
        put     r5
        mov     r5, #0
        mov     r6, #0
        mov     r1, #7
        flags   0
        .word   0xE151F001              @ cmp r1, r1 with Rd = r15: refills at E + 8
        mov     r5, #1                  @ skipped
        mov     r6, #2
        put     r5
        put     r6
        putflags
        @ MOVS pc, lr in IRQ mode returns to SPSR's mode and flags.
        msr     cpsr_c, #0xD2
        ldr     r0, =0x8000001F
        msr     spsr_fsxc, r0
        adr     lr, movs_back
        flags   0
        movs    pc, lr
        mov     r5, #1
movs_back:
        mrs     r0, cpsr
        put     r0
        @ The same into Thumb state.
        msr     cpsr_c, #0xD2
        mov     r0, #0x3F
        msr     spsr_fsxc, r0
        adr     lr, thumb_return + 1
        movs    pc, lr
        .thumb
        .align  2
thumb_return:
        mov     r5, #0x5A
        bx      pc
        nop
        .arm
        mrs     r0, cpsr
        put     r0
        put     r5

@ ---- multiplies ----
        mov     r1, #7
        mov     r2, #6
        mul     r0, r1, r2
        put     r0
        mov     r1, #0x40000000
        mov     r2, #2
        flags   0x30000000
        muls    r0, r1, r2
        put     r0
        putflags
        mov     r1, #3
        mov     r2, #4
        mov     r3, #5
        mla     r3, r1, r2, r3
        put     r3
        mvn     r2, #0
        mov     r3, #1
        flags   0
        smulls  r0, r1, r2, r3
        put     r0
        put     r1
        putflags
        umulls  r0, r1, r2, r3
        put     r0
        put     r1
        putflags
        mvn     r0, #0
        mov     r1, #0
        umlal   r0, r1, r3, r3
        put     r0
        put     r1
        mov     r0, #0
        mov     r1, #0
        mvn     r2, #1
        mov     r3, #3
        smlal   r0, r1, r2, r3
        put     r0
        put     r1
        mvn     r2, #0
        umull   r0, r1, r2, r2
        put     r0
        put     r1

@ ---- single data transfer ----
        ldr     r0, =0x11223344
        str     r0, [r9]
        ldr     r0, =0x55667788
        str     r0, [r9, #4]
        ldr     r0, [r9, #1]            @ misaligned: the word rotated
        put     r0
        ldrb    r0, [r9, #1]
        put     r0
        mov     r8, r9
        ldr     r0, [r8, #4]!
        put     r0
        sub     r0, r8, r9
        put     r0
        mov     r8, r9
        ldr     r0, [r8], #4
        put     r0
        sub     r0, r8, r9
        put     r0
        mov     r8, r9
        .word   0xE5B88004              @ ldr r8, [r8, #4]!: the loaded word, no writeback
        put     r8
        mov     r8, r9
        .word   0xE5A88008              @ str r8, [r8, #8]!: stores the updated address
        ldr     r0, [r9, #8]
        sub     r0, r0, r9
        put     r0
        add     r8, r9, #16
        .word   0xE4888004              @ str r8, [r8], #4: stores the old base
        ldr     r0, [r9, #16]
        sub     r0, r0, r9
        put     r0
        sub     r0, r8, r9
        put     r0
str_pc:
        str     pc, [r9, #24]
        ldr     r0, [r9, #24]
        adr     r1, str_pc
        sub     r0, r0, r1
        put     r0
        mov     r1, #1
        ldr     r0, [r9, r1, lsl #2]
        put     r0
        mov     r1, #0x80000000
        add     r8, r9, #4
        ldrb    r0, [r8, r1, asr #32]   @ offset -1
        put     r0
        ldr     r0, [r9, r1, lsr #32]   @ offset 0
        put     r0
        mov     r1, #8
        add     r8, r9, #4
        flags   0
        ldr     r0, [r8, -r1, rrx]      @ offset 4
        put     r0
        mov     r8, r9
        mov     r1, #4
        ldr     r1, [r8], r1            @ the offset register's old value
        put     r1
        sub     r0, r8, r9
        put     r0
        adr     r0, ldr_pc_target
        add     r0, r0, #2
        str     r0, [r9, #28]
        mov     r5, #0
        ldr     pc, [r9, #28]
        mov     r5, #1
ldr_pc_target:
        put     r5

@ ---- halfword and signed transfer ----
        mov     r0, #0xAB
        strb    r0, [r9, #32]
        mov     r0, #0xCD
        strb    r0, [r9, #33]
        ldrh    r0, [r9, #32]
        put     r0
        ldrh    r0, [r9, #33]
        put     r0
        ldrsh   r0, [r9, #32]
        put     r0
        ldrsh   r0, [r9, #33]
        put     r0
        ldrsb   r0, [r9, #33]
        put     r0
        mov     r0, #0
        str     r0, [r9, #36]
        ldr     r1, =0x12345678
        strh    r1, [r9, #36]
        ldr     r0, [r9, #36]
        put     r0
        add     r8, r9, #32
        sub     r8, r8, #0xFF
        ldrh    r0, [r8, #0xFF]
        put     r0
        add     r8, r9, #32
        mov     r1, #2
        ldrh    r0, [r8], -r1
        put     r0
        sub     r0, r8, r9
        put     r0
        add     r8, r9, #40
        .word   0xE1E880B2              @ strh r8, [r8, #2]!: the low half of the new base
        ldrh    r0, [r9, #42]
        put     r0

@ ---- block transfer ----
        add     r0, r9, #3
        ldmia   r0!, {r1, r2}
        put     r1
        put     r2
        sub     r0, r0, r9
        put     r0
        add     r8, r9, #64
        mov     r0, #1
        mov     r1, #2
        mov     r14, #3
        stmdb   r8!, {r0, r1, r14}
        sub     r0, r8, r9
        put     r0
        ldr     r0, [r9, #52]
        put     r0
        ldr     r0, [r9, #56]
        put     r0
        ldr     r0, [r9, #60]
        put     r0
        add     r8, r9, #4
        ldmda   r8, {r0, r1}
        put     r0
        put     r1
        add     r1, r9, #80
        mov     r2, #0
        stmia   r1!, {r1, r2}           @ the lowest register: its old value
        ldr     r0, [r9, #80]
        sub     r0, r0, r9
        put     r0
        add     r2, r9, #96
        mov     r1, #0
        .word   0xE8A20006              @ stmia r2!, {r1, r2}: further up, the new base
        ldr     r0, [r9, #100]
        sub     r0, r0, r9
        put     r0
        mov     r0, r9
        .word   0xE8B00003              @ ldmia r0!, {r0, r1}: the loaded word wins
        put     r0
stm_pc:
        stmia   r9, {pc}
        ldr     r0, [r9]
        adr     r1, stm_pc
        sub     r0, r0, r1
        put     r0
        adr     r0, ldm_pc_target
        add     r0, r0, #2
        str     r0, [r9]
        mov     r5, #0
        ldmia   r9, {pc}
        mov     r5, #1
ldm_pc_target:
        put     r5
        mov     r8, r9
        .word   0xE8B80000              @ ldmia r8!, {}: nothing moves
        sub     r0, r8, r9
        put     r0
        @ User-bank transfers.
        mov     r7, sp
        ldr     r8, =0x1111
        mov     r3, r9                  @ r9 is banked in FIQ mode
        msr     cpsr_c, #0xD1           @ FIQ
        ldr     r8, =0x2222
        stmia   r3, {r8}^               @ the user r8
        msr     cpsr_c, #0xDF
        ldr     r0, [r9]
        put     r0
        ldr     r0, =0x3333
        str     r0, [r9]
        msr     cpsr_c, #0xD3           @ supervisor
        mov     r6, sp
        ldmia   r9, {r13}^              @ the user r13
        mov     r5, sp
        msr     cpsr_c, #0xDF
        put     sp
        sub     r0, r5, r6
        put     r0
        mov     sp, r7
        @ LDM with S and r15: IRQ mode's r13 takes the new base, then SPSR returns to
        @ system mode in Thumb state.
        adr     r0, ldm_thumb + 1
        str     r0, [r9, #4]
        msr     cpsr_c, #0xD2
        mov     r0, #0x3F
        msr     spsr_fsxc, r0
        mov     r4, sp
        mov     sp, r9
        ldmia   sp!, {r0, r15}^
        .thumb
        .align  2
ldm_thumb:
        bx      pc
        nop
        .arm
        mrs     r0, cpsr
        put     r0
        msr     cpsr_c, #0xD2
        sub     r0, sp, r9
        mov     sp, r4
        msr     cpsr_c, #0xDF
        put     r0

@ ---- branches and state changes ----
bl_here:
        bl      bl_sub
        b       bl_done
bl_sub:
        adr     r0, bl_here
        sub     r0, lr, r0
        put     r0
        bx      lr
bl_done:
        adr     r0, thumb_code + 1
        mov     r5, #0
        bx      r0
        .thumb
        .align  2
thumb_code:
        mov     r5, #9
        bx      pc
        nop
        .arm
        put     r5
        mov     r5, #0
        bx      pc                      @ ARM state at the BX + 8
        mov     r5, #1
        put     r5

@ ---- status register transfer ----
        msr     cpsr_c, #0xD3
        msr     cpsr_c, #0x1F
        mrs     r0, cpsr
        and     r0, r0, #0xFF
        put     r0
        msr     cpsr_c, #0xDF

@ ---- swap ----
        ldr     r0, =0x11223344
        str     r0, [r9]
        ldr     r1, =0xAABBCCDD
        swp     r0, r1, [r9]
        put     r0
        ldr     r0, [r9]
        put     r0
        mov     r0, #0x88
        strb    r0, [r9, #4]
        mov     r2, #0xEE
        add     r8, r9, #4
        swpb    r2, r2, [r8]
        put     r2
        ldrb    r0, [r9, #4]
        put     r0

@ ---- more addressing forms ----
        mov     r0, #0xA0
        str     r0, [r9, #0x100]
        mov     r0, #0xA1
        str     r0, [r9, #0x104]
        mov     r0, #0xA2
        str     r0, [r9, #0x108]
        mov     r0, #0xA3
        str     r0, [r9, #0x10C]
        mov     r0, #0x80
        strb    r0, [r9, #0x10C]
        add     r8, r9, #0x104
        ldr     r0, [r8, #-4]
        put     r0
        mov     r7, r8
        ldr     r0, [r7, #-4]!
        put     r0
        sub     r0, r7, r9
        put     r0
        mov     r7, r8
        ldrb    r0, [r7], #-4
        put     r0
        sub     r0, r7, r9
        put     r0
        mov     r7, r8
        ldrsb   r0, [r7, #8]
        put     r0
        mov     r0, #0x55
        str     r0, [r7], #-4
        ldr     r0, [r9, #0x104]
        put     r0
        sub     r0, r7, r9
        put     r0
        mov     r7, r8
        mov     r1, #2
        ldr     r0, =0xBEEF
        strh    r0, [r7], r1
        ldr     r0, [r9, #0x104]
        put     r0
        sub     r0, r7, r9
        put     r0
        add     r7, r9, #0x100
        ldmib   r7, {r0, r1}
        put     r0
        put     r1
        add     r7, r9, #0x10C
        ldmdb   r7!, {r0, r1}
        put     r0
        put     r1
        sub     r0, r7, r9
        put     r0
        add     r7, r9, #0x10C
        mov     r0, #1
        mov     r1, #2
        stmda   r7!, {r0, r1}
        ldr     r0, [r9, #0x108]
        put     r0
        ldr     r0, [r9, #0x10C]
        put     r0
        sub     r0, r7, r9
        put     r0
        add     r7, r9, #0x100
        mov     r0, #3
        mov     r1, #4
        stmib   r7!, {r0, r1}
        ldr     r0, [r9, #0x104]
        put     r0
        ldr     r0, [r9, #0x108]
        put     r0
        sub     r0, r7, r9
        put     r0

@ ---- block transfers outside work RAM ----
        ldr     r0, =0x11111111
        ldr     r1, =0x22222222
        ldr     r2, =0x33333333
        ldr     r3, =0x44444444
        @ Video memory below its mirrored 32 KB.
        ldr     r7, =0x06004000
        stmia   r7!, {r0-r3}
        ldr     r4, =0x06004000
        sub     r0, r7, r4
        put     r0
        ldr     r0, [r4, #12]
        put     r0
        ldmib   r4, {r5, r6}
        put     r5
        put     r6
        ldr     r0, =0x11111111
        @ Across into the mirror: in mode 0 the third word lands at 0x06010000.
        ldr     r7, =0x06017FF8
        stmia   r7, {r0-r3}
        ldr     r4, =0x06010000
        ldr     r5, [r4]
        put     r5
        ldmia   r7, {r4-r7}
        put     r6
        @ Palette memory wraps at 1 KB, for stores and loads alike.
        ldr     r7, =0x050003F8
        stmia   r7, {r0-r3}
        mov     r4, #0x05000000
        ldr     r5, [r4, #4]
        put     r5
        ldmia   r7, {r4-r7}
        put     r4
        put     r6
        @ Attribute memory, downwards with writeback.
        ldr     r7, =0x07000010
        stmdb   r7!, {r0, r1}
        mov     r4, #0x07000000
        ldr     r5, [r4, #12]
        put     r5
        sub     r0, r7, r4
        put     r0
        @ The cartridge's words, and its base written back.
        ldr     r7, =rom_words
        mov     r4, r7
        ldmia   r7!, {r0-r2}
        put     r0
        put     r2
        sub     r0, r7, r4
        put     r0

@ ---- user mode: only the flags byte can change ----
        msr     cpsr_c, #0x10
        msr     cpsr_c, #0x1F
        mrs     r0, cpsr
        put     r0
        msr     cpsr_f, #0xF0000000
        mrs     r0, cpsr
        put     r0
        .word   0xE7F000F0              @ breakpoint
rom_words:
        .word   0xCAFE0001, 0xCAFE0002, 0xCAFE0003
        .ltorg
