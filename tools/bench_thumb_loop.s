@ Thumb throughput: an eight-instruction loop from the cartridge; the iteration count
@ is kept at 0x03000000.
        .arm
        .text
        .global _start
_start:
        b       start
        .space  0xC0 - 4
start:
        adr     r0, thumb_start + 1
        bx      r0
        .thumb
thumb_start:
        ldr     r0, =0x03000000
        mov     r1, #0
        ldr     r2, =0x02000000
loop:
        add     r1, #1
        lsl     r3, r1, #3
        eor     r3, r1
        ldr     r4, [r2]
        add     r4, r3
        str     r4, [r2]
        str     r1, [r0]
        b       loop
        .ltorg
