@ A game with SRAM: its first write to the save area (not the flash unlock address)
@ makes it an SRAM game. Writes 16 bytes at 0x0E000100 and the byte 0xAA at 0x0E005555,
@ reads them back to 0x03000000 (+16 the last one), then stops at a breakpoint.
        .arm
        .text
        .global _start
_start:
        ldr     r0, =0x0E000100
        mov     r1, #0
1:      add     r2, r1, #0x40
        strb    r2, [r0, r1]
        add     r1, r1, #1
        cmp     r1, #16
        blt     1b
        ldr     r3, =0x0E005555
        mov     r2, #0xAA
        strb    r2, [r3]
        mov     r4, #0x03000000
        mov     r1, #0
2:      ldrb    r2, [r0, r1]
        strb    r2, [r4, r1]
        add     r1, r1, #1
        cmp     r1, #16
        blt     2b
        ldrb    r2, [r3]
        strb    r2, [r4, #16]
        .word   0xE1200070              @ breakpoint trap
        .ltorg
