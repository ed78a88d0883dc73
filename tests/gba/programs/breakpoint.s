@ A few instructions, then a breakpoint: the run stops there with known registers.
        .arm
        .text
        .global _start
_start:
        mov     r0, #5
        add     r1, r0, #7
        mov     r2, #0x02000000
        str     r1, [r2]
        .word   0xE1200070              @ breakpoint trap
