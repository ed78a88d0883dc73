@ A counting loop for the debugger tests: r0 sums r1 = 1, 2, 3, ... into work RAM.
        .arm
        .text
        .global _start
_start:
        mov     r0, #0
        mov     r1, #1
        mov     r2, #0x02000000
loop:
        add     r0, r0, r1              @ 0x0800000C
        add     r1, r1, #1              @ 0x08000010
        str     r0, [r2]                @ 0x08000014
        b       loop
