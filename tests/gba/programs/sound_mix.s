@ Drives the four generator channels and Direct Sound A and B at once, the FIFOs
@ refilled by DMA 1 and 2 on timer 0 and 1 overflows, then halts for good (IME is 0).
@ Everything is set up with the master switch off, so the channels start stepping at
@ the sample after the last write, which turns it on.
        .arm
        .text
        .global _start
_start:
        mov     r0, #0x04000000
        mov     r1, #0
        strb    r1, [r0, #0x84]         @ master off
        ldr     r1, =0xBD35
        strh    r1, [r0, #0x80]         @ routing; volume left 3, right 5
        ldr     r1, =0xDB06
        strh    r1, [r0, #0x82]         @ ratio 100 %, A full both sides on timer 0,
                                        @ B half right on timer 1, both FIFOs reset
        mov     r1, #0
        strh    r1, [r0, #0x60]         @ no sweep
        ldr     r1, =0xF080
        strh    r1, [r0, #0x62]         @ 50 %, volume 15 steady
        ldr     r1, =(0x8000 | 1750)
        strh    r1, [r0, #0x64]
        ldr     r1, =0xA140
        strh    r1, [r0, #0x68]         @ 25 %, volume 10 falling
        ldr     r1, =(0x8000 | 1900)
        strh    r1, [r0, #0x6C]
        mov     r1, #0
        strb    r1, [r0, #0x70]         @ bank 0 plays while bank 1 is written
        ldr     r2, =wave
        add     r3, r0, #0x90
        ldmia   r2, {r4-r7}
        stmia   r3, {r4-r7}
        mov     r1, #0xC0
        strb    r1, [r0, #0x70]         @ bank 1 plays
        ldr     r1, =0x2000
        strh    r1, [r0, #0x72]         @ full volume
        ldr     r1, =(0x8000 | 1800)
        strh    r1, [r0, #0x74]
        ldr     r1, =(0xC000 | 56)
        strh    r1, [r0, #0x78]         @ 8 length units, volume 12 steady
        ldr     r1, =0xC021
        strh    r1, [r0, #0x7C]         @ r 1, s 2, 15 bits; length on

        ldr     r1, =fifo_a_data        @ DMA 1: FIFO timing, repeat, words
        str     r1, [r0, #0xBC]
        add     r1, r0, #0xA0
        str     r1, [r0, #0xC0]
        ldr     r1, =0xB640
        strh    r1, [r0, #0xC6]
        ldr     r1, =fifo_b_data        @ DMA 2 alike
        str     r1, [r0, #0xC8]
        add     r1, r0, #0xA4
        str     r1, [r0, #0xCC]
        ldr     r1, =0xB640
        strh    r1, [r0, #0xD2]

        add     r2, r0, #0x100
        ldr     r1, =(0x00800000 | (0x10000 - 512))
        str     r1, [r2]                @ timer 0: every 512 ticks
        ldr     r1, =(0x00800000 | (0x10000 - 1000))
        str     r1, [r2, #4]            @ timer 1: every 1000 ticks

        mov     r1, #0x80
        strb    r1, [r0, #0x84]         @ master on
        add     r2, r0, #0x300
        mov     r1, #0
        strb    r1, [r2, #1]            @ HALTCNT: halt; no interrupt will wake it
hang:
        b       hang
        .ltorg

        .align  2
wave:
        .byte   0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF
        .byte   0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10

        .align  4
fifo_a_data:                            @ byte i: (37 i) & 0x3F
        .set    i, 0
        .rept   4096
        .byte   (i * 37) & 0x3F
        .set    i, i + 1
        .endr
fifo_b_data:                            @ byte i: ((53 i + 11) & 0x7F) - 64
        .set    i, 0
        .rept   4096
        .byte   (((i * 53 + 11) & 0x7F) - 64) & 0xFF
        .set    i, i + 1
        .endr
