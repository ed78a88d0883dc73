@ BIOS calls from ARM code: each result goes into the table at 0x02000000 (r11 walks
@ it; test_bios_calls.cpp holds the expected words). SoftReset comes last: the program
@ starts again from 0x08000000, sees its marker in internal RAM and records the state
@ the reset left. Ends at the breakpoint opcode.
        .arm
        .text
        .global _start

        .macro  put reg
        str     \reg, [r11], #4
        .endm

_start:
        mov     r10, #0x03000000
        ldr     r0, [r10]
        ldr     r1, =0x50F7BEEF
        cmp     r0, r1
        beq     after_reset
        mov     r11, #0x02000000

        @ Div and DivArm run in the replacement BIOS through the SWI exception.
        mvn     r0, #6                  @ -7
        mov     r1, #2
        swi     0x060000
        put     r0
        put     r1
        put     r3
        mov     r0, #2
        mvn     r1, #6
        swi     0x070000
        put     r0
        put     r1
        put     r3

        mvn     r0, #0
        swi     0x080000                @ Sqrt
        put     r0
        mov     r0, #16
        swi     0x080000
        put     r0

        adr     r4, arctan2_cases
        mov     r5, #9
arctan2_loop:
        ldmia   r4!, {r0, r1}
        swi     0x0A0000
        put     r0
        subs    r5, r5, #1
        bne     arctan2_loop

        swi     0x0D0000                @ GetBiosChecksum
        put     r0

        @ CpuSet: 3 halfwords copied, then 2 words filled, then a count of 0.
        add     r6, r11, #0x400         @ scratch, pre-filled with 0xFFFFFFFF
        mvn     r0, #0
        mov     r1, #20
fill_scratch:
        subs    r1, r1, #1
        str     r0, [r6, r1, lsl #2]
        bne     fill_scratch
        adr     r0, source_words
        mov     r1, r6
        mov     r2, #3
        swi     0x0B0000
        ldr     r0, [r6]
        put     r0
        ldr     r0, [r6, #4]
        put     r0
        adr     r0, source_words
        add     r1, r6, #8
        ldr     r2, =0x05000002         @ fill, 32-bit units, 2
        swi     0x0B0000
        ldr     r0, [r6, #8]
        put     r0
        ldr     r0, [r6, #12]
        put     r0
        ldr     r0, [r6, #16]
        put     r0
        adr     r0, source_words
        add     r1, r6, #16
        mov     r2, #0
        swi     0x0B0000
        ldr     r0, [r6, #16]
        put     r0

        @ CpuFastSet with a count of 9 moves two blocks of 8 words.
        mvn     r0, #0
        mov     r1, #20
refill_scratch:
        subs    r1, r1, #1
        str     r0, [r6, r1, lsl #2]
        bne     refill_scratch
        adr     r0, source_words
        mov     r1, r6
        mov     r2, #9
        swi     0x0C0000
        ldr     r0, [r6]
        put     r0
        ldr     r0, [r6, #60]
        put     r0
        ldr     r0, [r6, #64]
        put     r0

        @ BgAffineSet: a 90-degree and a 45-degree entry.
        adr     r0, bg_affine_source
        mov     r1, r6
        mov     r2, #2
        swi     0x0E0000
        ldmia   r6, {r0-r3}
        put     r0
        put     r1
        put     r2
        put     r3
        add     r7, r6, #16
        ldmia   r7, {r0-r3}
        put     r0
        put     r1
        put     r2
        put     r3

        @ ObjAffineSet with a stride of 8.
        adr     r0, obj_affine_source
        mov     r1, r6
        mov     r2, #1
        mov     r3, #8
        swi     0x0F0000
        ldrh    r0, [r6]
        put     r0
        ldrh    r0, [r6, #8]
        put     r0
        ldrh    r0, [r6, #16]
        put     r0
        ldrh    r0, [r6, #24]
        put     r0

        @ RegisterRamReset: r0 = 0 only forces blank; bit 2 clears the palette.
        mov     r7, #0x04000000
        ldr     r0, =0x0403
        strh    r0, [r7]
        mov     r0, #0
        swi     0x010000
        ldrh    r0, [r7]
        put     r0
        mov     r8, #0x05000000
        ldr     r0, =0x12345678
        str     r0, [r8]
        mov     r0, #0x04
        swi     0x010000
        ldr     r0, [r8]
        put     r0

        @ SoftReset: mark the run, leave a word in the cleared top of internal RAM.
        ldr     r1, =0x50F7BEEF
        str     r1, [r10]
        str     r11, [r10, #4]
        ldr     r2, =0x03007E00
        str     r1, [r2]
        mov     r0, #0x12
        swi     0x000000

after_reset:
        ldr     r11, [r10, #4]
        put     sp
        mrs     r0, cpsr
        put     r0
        ldr     r2, =0x03007E00
        ldr     r0, [r2]
        put     r0
        msr     cpsr_c, #0xD2
        mov     r0, sp
        msr     cpsr_c, #0xD3
        mov     r1, sp
        msr     cpsr_c, #0xDF
        put     r0
        put     r1
        .word   0xE7F000F0              @ breakpoint

arctan2_cases:
        .word   5, 0, -5, 0, 0, 5, 0, -5, 1, 1, -1, 1, 1, -1, -1, -1, 3, 4
source_words:
        .word   0x11110001, 0x22220002, 3, 4, 5, 6, 7, 8
        .word   9, 10, 11, 12, 13, 14, 15, 0x10000016, 17, 18
bg_affine_source:
        .word   0x10000, 0x20000
        .hword  8, 16, 0x100, 0x200, 0x4000, 0
        .word   0, 0
        .hword  0, 0, 0x100, 0x100, 0x2000, 0
obj_affine_source:
        .hword  0x100, 0x80, 0x4000, 0
        .ltorg
