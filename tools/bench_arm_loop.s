@ ARM throughput: a seven-instruction loop from the cartridge (ALU, shifter, a load and
@ two stores); the iteration count is kept at 0x03000000.
        .arm
        .text
        .global _start
_start:
        b       start
        .space  0xC0 - 4
start:
        mov     r0, #0x03000000
        mov     r1, #0
        mov     r2, #0x02000000
loop:
        add     r1, r1, #1
        eor     r3, r1, r1, lsl #3
        ldr     r4, [r2]
        add     r4, r4, r3
        str     r4, [r2]
        str     r1, [r0]
        b       loop
