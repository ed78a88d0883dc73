@ Starts DMA 3 in its video-capture mode during VBlank: one halfword a line from the
@ fixed source VCOUNT into a rising destination at 0x02000000, so each line's transfer
@ leaves its line number. Waits for the channel to clear its enable bit, then stops at a
@ breakpoint with r1 = the VCOUNT at which it saw the channel idle.
        .arm
        .text
        .global _start
_start:
        mov     r0, #0x04000000
vblank:
        ldrh    r1, [r0, #6]
        cmp     r1, #200
        bne     vblank
        add     r2, r0, #0xD4
        ldr     r1, =0x04000006
        str     r1, [r2]                @ DMA3SAD: VCOUNT
        ldr     r1, =0x02000000
        str     r1, [r2, #4]            @ DMA3DAD
        mov     r1, #1
        strh    r1, [r2, #8]            @ one unit a line
        ldr     r1, =0xB100             @ enable, capture start, source fixed, 16-bit
        strh    r1, [r2, #10]
wait:
        ldrh    r1, [r2, #10]
        tst     r1, #0x8000
        bne     wait
        ldrh    r1, [r0, #6]
        .word   0xE1200070              @ breakpoint trap
        .ltorg
