@ Waits for VBlank with VBlankIntrWait in a loop; the handler, installed at 0x03FFFFFC
@ (the mirror of 0x03007FFC), counts interrupts at 0x03000000 and the loop counts its
@ returns at 0x03000004.
        .arm
        .text
        .global _start
_start:
        mov     r0, #0x04000000
        ldr     r1, =vblank_handler
        str     r1, [r0, #-4]           @ 0x03FFFFFC
        mov     r1, #8
        strh    r1, [r0, #4]            @ DISPSTAT: VBlank IRQ
        add     r2, r0, #0x200
        mov     r1, #1
        strh    r1, [r2]                @ IE: VBlank
        strh    r1, [r2, #8]            @ IME
        mov     r4, #0x03000000
wait:
        swi     0x050000
        ldr     r1, [r4, #4]
        add     r1, r1, #1
        str     r1, [r4, #4]
        b       wait

vblank_handler:
        mov     r0, #0x04000000
        add     r1, r0, #0x200
        mov     r2, #1
        strh    r2, [r1, #2]            @ acknowledge in IF
        ldrh    r3, [r0, #-8]           @ the BIOS wait flags at 0x03FFFFF8
        orr     r3, r3, #1
        strh    r3, [r0, #-8]
        mov     r1, #0x03000000
        ldr     r2, [r1]
        add     r2, r2, #1
        str     r2, [r1]
        bx      lr
        .ltorg
