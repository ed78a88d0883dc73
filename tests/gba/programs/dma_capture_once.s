@ DMA 3 in video-capture mode without repeat, one halfword from the fixed source VCOUNT
@ into a variable of work RAM with neighbours on both sides. Set up during VBlank, the
@ channel makes its one transfer at line 2 and clears its enable bit. The program then
@ waits past the capture lines and stops at a breakpoint with r1 = the VCOUNT at which it
@ saw the channel idle.
        .arm
        .text
        .global _start
        .equ    before, 0x03000100
        .equ    target, 0x03000102
        .equ    after, 0x03000104
_start:
        mov     r0, #0x04000000
        ldr     r3, =before
        ldr     r1, =0xAAAA
        strh    r1, [r3]                @ before
        mov     r1, #0
        strh    r1, [r3, #2]            @ target
        ldr     r1, =0x5555
        strh    r1, [r3, #4]            @ after
        strh    r1, [r3, #6]
vblank:
        ldrh    r1, [r0, #6]
        cmp     r1, #200
        bne     vblank
        add     r2, r0, #0xD4
        ldr     r1, =0x04000006
        str     r1, [r2]                @ DMA3SAD: VCOUNT
        ldr     r1, =target
        str     r1, [r2, #4]            @ DMA3DAD
        mov     r1, #1
        strh    r1, [r2, #8]            @ one unit
        ldr     r1, =0xB100             @ enable, capture start, source fixed, 16-bit
        strh    r1, [r2, #10]
wait:
        ldrh    r1, [r2, #10]
        tst     r1, #0x8000
        bne     wait
        ldrh    r4, [r0, #6]
past:
        ldrh    r1, [r0, #6]
        cmp     r1, #170
        bne     past
        mov     r1, r4
        .word   0xE1200070              @ breakpoint trap
        .ltorg
