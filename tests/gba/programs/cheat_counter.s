@ A frame loop for the cheat tests. The VBlank handler adds 3 to the halfword counter at
@ 0x03000010 and keeps no copy of it in a register. After each wait the loop copies the
@ byte at 0x02000000 (which only a cheat sets, since the loop clears it) to 0x03000020 and
@ calls hook_site three times, whose address the tests give a master code.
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
        mov     r5, #0x02000000
wait:
        swi     0x050000
        ldrb    r1, [r5]
        strb    r1, [r4, #0x20]
        mov     r1, #0
        strb    r1, [r5]
        bl      hook_site
        bl      hook_site
        bl      hook_site
        b       wait

        .global hook_site
hook_site:
        bx      lr

vblank_handler:
        mov     r0, #0x04000000
        add     r1, r0, #0x200
        mov     r2, #1
        strh    r2, [r1, #2]            @ acknowledge in IF
        ldrh    r3, [r0, #-8]           @ the BIOS wait flags at 0x03FFFFF8
        orr     r3, r3, #1
        strh    r3, [r0, #-8]
        mov     r1, #0x03000000
        ldrh    r2, [r1, #0x10]
        add     r2, r2, #3
        strh    r2, [r1, #0x10]
        mov     r2, #0
        bx      lr
        .ltorg
