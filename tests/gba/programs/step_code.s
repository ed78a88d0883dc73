@ Straight code for stepping one instruction at a time: an ARM block at 0x08000100 whose
@ last instruction branches to a Thumb block at 0x08000200, whose last branches back.
@ Interrupts stay off, so every step is one instruction of the blocks. Before the loop the
@ halfword 0x1234 is stored at 0x02000040 for the memory tools.
        .arm
        .text
        .global _start
_start:
        ldr     r0, =0x02000040
        ldr     r1, =0x1234
        strh    r1, [r0]
        b       arm_block
        .ltorg

        .org    0x100
arm_block:
        mov     r1, #1
        add     r1, r1, #2
        eor     r2, r1, r1
        orr     r2, r2, #4
        add     r0, pc, #(thumb_block + 1 - arm_block - 24)
        bx      r0

        .org    0x200
        .thumb
thumb_block:
        mov     r3, #1
        add     r3, #2
        lsl     r3, r3, #1
        add     r4, r3, #1
        ldr     r5, =arm_block
        bx      r5
        .ltorg
