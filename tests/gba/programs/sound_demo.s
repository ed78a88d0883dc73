@ A short tune for listening to the sound output: a melody on square 1, an arpeggio
@ on square 2, a bass on the wave channel, a hi-hat on the noise channel and a 440 Hz
@ sine on Direct Sound A (DMA 1 on timer 0) that swaps sides every 32 frames. Frames
@ are counted by polling VCOUNT; no interrupts are used.
        .arm
        .text
        .global _start
_start:
        mov     r0, #0x04000000
        mov     r1, #0x80
        strb    r1, [r0, #0x84]         @ master on
        ldr     r1, =0xFF77
        strh    r1, [r0, #0x80]         @ every channel to both sides, volume 7
        ldr     r9, =0x0106             @ ratio 100 %, A full to the right on timer 0
        orr     r1, r9, #0x0800         @ and FIFO A emptied first
        strh    r1, [r0, #0x82]

        mov     r1, #0
        strb    r1, [r0, #0x70]         @ bank 0 plays while bank 1 is written
        ldr     r2, =triangle
        add     r3, r0, #0x90
        ldmia   r2, {r4-r7}
        stmia   r3, {r4-r7}
        mov     r1, #0xC0
        strb    r1, [r0, #0x70]         @ bank 1 plays
        mov     r1, #0x40
        strb    r1, [r0, #0x73]         @ half volume

        ldr     r1, =sine               @ DMA 1: FIFO timing, repeat, words
        str     r1, [r0, #0xBC]
        add     r1, r0, #0xA0
        str     r1, [r0, #0xC0]
        ldr     r1, =0xB640
        strh    r1, [r0, #0xC6]
        add     r2, r0, #0x100
        ldr     r1, =(0x00800000 | (0x10000 - 1192))
        str     r1, [r2]                @ timer 0: 14080 Hz, 32 samples a cycle

        mov     r8, #-1                 @ frame counter
frame:
        ldrh    r1, [r0, #6]            @ wait for line 160
        cmp     r1, #160
        bne     frame
1:      ldrh    r1, [r0, #6]
        cmp     r1, #160
        beq     1b
        add     r8, r8, #1

        tst     r8, #7                  @ melody: a note every 8 frames
        bne     2f
        mov     r1, r8, lsr #3
        and     r1, r1, #15
        ldr     r2, =melody
        add     r2, r2, r1, lsl #1
        ldrh    r3, [r2]
        mov     r4, #0x80
        strb    r4, [r0, #0x62]         @ 50 %
        mov     r4, #0xF3
        strb    r4, [r0, #0x63]         @ volume 15 falling slowly
        orr     r3, r3, #0x8000
        strh    r3, [r0, #0x64]
2:
        tst     r8, #3                  @ arpeggio: a note every 4 frames
        bne     3f
        mov     r1, r8, lsr #2
        and     r1, r1, #3
        ldr     r2, =arpeggio
        add     r2, r2, r1, lsl #1
        ldrh    r3, [r2]
        mov     r4, #0x40
        strb    r4, [r0, #0x68]         @ 25 %
        mov     r4, #0x71
        strb    r4, [r0, #0x69]         @ volume 7 falling
        orr     r3, r3, #0x8000
        strh    r3, [r0, #0x6C]
3:
        tst     r8, #15                 @ hi-hat every 16 frames
        bne     4f
        mov     r4, #48
        strb    r4, [r0, #0x78]         @ 16 length units
        mov     r4, #0xA1
        strb    r4, [r0, #0x79]
        mov     r4, #0x21
        strb    r4, [r0, #0x7C]
        mov     r4, #0xC0
        strb    r4, [r0, #0x7D]
4:
        tst     r8, #31                 @ bass and the sine's side every 32 frames
        bne     frame
        mov     r1, r8, lsr #5
        and     r1, r1, #3
        ldr     r2, =bass
        add     r2, r2, r1, lsl #1
        ldrh    r3, [r2]
        orr     r3, r3, #0x8000
        strh    r3, [r0, #0x74]
        tst     r8, #0xFF               @ the first time A stays on the right
        eorne   r9, r9, #0x0300
        strh    r9, [r0, #0x82]
        b       frame
        .ltorg

        .align  1
melody:                                 @ C E G C' G E C D F A F D E G B G
        .hword  1797, 1849, 1881, 1923, 1881, 1849, 1797, 1825
        .hword  1860, 1899, 1860, 1825, 1849, 1881, 1915, 1881
arpeggio:                               @ C E G C, an octave down
        .hword  1547, 1650, 1714, 1797
bass:                                   @ C G A F, two octaves down
        .hword  1547, 1379, 1452, 1298

        .align  2
triangle:
        .byte   0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF
        .byte   0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10

        .align  4
sine:                                   @ 32 steps of 40 sin(2 pi i / 32), ten seconds
        .rept   4400
        .byte   0, 8, 15, 22, 28, 33, 37, 39, 40, 39, 37, 33, 28, 22, 15, 8
        .byte   0, -8, -15, -22, -28, -33, -37, -39, -40, -39, -37, -33, -28, -22, -15, -8
        .endr
