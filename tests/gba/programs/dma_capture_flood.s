@ DMA 3 in video-capture mode with repeat and destination reload, 0x10000 words a line
@ from and to the slowest cartridge area: each line's transfer owes far more time than a
@ line lasts, so the owed time grows on every line. The program sets the channel up and
@ counts in work RAM while it still gets to run.
        .arm
        .text
        .global _start
_start:
        mov     r0, #0x04000000
        add     r2, r0, #0xD4
        ldr     r1, =0x0C000000
        str     r1, [r2]                @ DMA3SAD: cartridge, wait state 2
        str     r1, [r2, #4]            @ DMA3DAD: the same (writes there are ignored)
        mov     r1, #0
        strh    r1, [r2, #8]            @ 0x10000 units
        ldr     r1, =0xB660             @ enable, capture, repeat, 32-bit, reload
        strh    r1, [r2, #10]
        ldr     r3, =0x03000000
        mov     r4, #0
count:
        add     r4, r4, #1
        str     r4, [r3]
        b       count
        .ltorg
