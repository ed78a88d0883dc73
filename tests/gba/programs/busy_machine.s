@ A machine kept busy on every side, for determinism checks and benchmarks: mode 3
@ drawing by the processor and by DMA 3, 16 sprites, timer 0 feeding Direct Sound A
@ through DMA 1, square 1 retriggered, a cascaded timer, a flash write and a clock
@ date-time read every frame, and an ARM and a Thumb checksum loop over work RAM.
@ Frames are counted by polling VCOUNT; the count is kept at 0x03000000.
        .arm
        .text
        .global _start
_start:
        b       start
        .space  0xC0 - 4                @ the cartridge header area stays zero
start:
        mov     r0, #0x04000000
        ldr     r1, =0x1403             @ mode 3, BG2, OBJ, 1D sprites
        strh    r1, [r0]
        ldr     r1, =0x3F41             @ blend BG2 over everything, alpha
        strh    r1, [r0, #0x50]
        ldr     r1, =0x0808
        strh    r1, [r0, #0x52]

        mov     r1, #0x80
        strb    r1, [r0, #0x84]         @ sound master on
        ldr     r1, =0x1177
        strh    r1, [r0, #0x80]         @ square 1 to both sides
        ldr     r1, =0x0B04
        strh    r1, [r0, #0x82]         @ Direct Sound A full, both sides, timer 0
        ldr     r1, =wave
        str     r1, [r0, #0xBC]         @ DMA 1: FIFO A refills
        add     r1, r0, #0xA0
        str     r1, [r0, #0xC0]
        ldr     r1, =0xB640
        strh    r1, [r0, #0xC6]
        add     r2, r0, #0x100
        ldr     r1, =(0x00800000 | (0x10000 - 1024))
        str     r1, [r2]                @ timer 0
        ldr     r1, =0x00840000
        str     r1, [r2, #4]            @ timer 1 counts timer 0 overflows

        mov     r1, #0x06000000         @ sprite tiles after the bitmap
        add     r1, r1, #0x14000
        ldr     r2, =0x11223344
        mov     r3, #256
1:      str     r2, [r1], #4
        add     r2, r2, r2, ror #7
        subs    r3, r3, #1
        bne     1b
        mov     r1, #0x05000000
        add     r1, r1, #0x200
        ldr     r2, =0x7C1F03E0
        mov     r3, #128
1:      str     r2, [r1], #4
        ror     r2, r2, #3
        subs    r3, r3, #1
        bne     1b

        mov     r8, #0                  @ frame counter
        mov     r9, #0x03000000
frame:
        ldrh    r1, [r0, #6]            @ wait for line 160
        cmp     r1, #160
        bne     frame
1:      ldrh    r1, [r0, #6]
        cmp     r1, #160
        beq     1b
        add     r8, r8, #1
        str     r8, [r9]

        @ Sprites: 16 entries moving with the frame count.
        mov     r1, #0x07000000
        mov     r3, #0
2:      add     r2, r8, r3, lsl #4
        and     r2, r2, #0x7F           @ y
        orr     r2, r2, #0x2000         @ 256 colours
        add     r4, r8, r3, lsl #3
        mov     r4, r4, lsl #23
        orr     r2, r2, r4, lsr #7      @ x in bits 16-24
        orr     r2, r2, #0x40000000     @ 16x16
        str     r2, [r1], #4
        mov     r4, #512
        add     r4, r4, r3, lsl #1
        strh    r4, [r1], #4
        add     r3, r3, #1
        cmp     r3, #16
        bne     2b

        @ DMA 3: a band of the bitmap from the ROM.
        ldr     r1, =start
        and     r2, r8, #63
        add     r1, r1, r2, lsl #4
        str     r1, [r0, #0xD4]
        mov     r1, #0x06000000
        and     r2, r8, #127
        add     r1, r1, r2, lsl #9
        str     r1, [r0, #0xD8]
        ldr     r1, =0x84000080         @ 128 words now
        str     r1, [r0, #0xDC]

        @ The processor draws a diagonal.
        mov     r1, #0x06000000
        and     r2, r8, #127
        mov     r3, #480
        mla     r4, r2, r3, r1
        add     r4, r4, r2, lsl #1
        strh    r8, [r4]

        @ Square 1 every 16 frames.
        tst     r8, #15
        ldreq   r1, =0xF780
        streqh  r1, [r0, #0x62]
        ldreq   r1, =0x86D6
        addeq   r1, r1, r8, lsr #4
        streqh  r1, [r0, #0x64]

        @ One flash byte: unlock, program, data.
        mov     r1, #0x0E000000
        add     r2, r1, #0x5500
        add     r2, r2, #0x55
        add     r3, r1, #0x2A00
        add     r3, r3, #0xAA
        mov     r4, #0xAA
        strb    r4, [r2]
        mov     r4, #0x55
        strb    r4, [r3]
        mov     r4, #0xA0
        strb    r4, [r2]
        ldr     r4, =0xFFF
        and     r4, r8, r4
        strb    r8, [r1, r4]

        @ The clock: date and time, seven bytes.
        mov     r1, #0x08000000
        add     r1, r1, #0xC4
        mov     r2, #1
        strh    r2, [r1, #4]            @ enable
        mov     r2, #7
        strh    r2, [r1, #2]            @ all lines out
        mov     r2, #1
        strh    r2, [r1]
        mov     r2, #5
        strh    r2, [r1]
        mov     r5, #0x65
        mov     r6, #7
3:      mov     r2, r5, lsr r6
        and     r2, r2, #1
        mov     r2, r2, lsl #1
        orr     r3, r2, #4
        strh    r3, [r1]
        orr     r3, r2, #5
        strh    r3, [r1]
        subs    r6, r6, #1
        bpl     3b
        mov     r2, #5
        strh    r2, [r1, #2]            @ data line in
        mov     r6, #56
        mov     r7, #0
4:      mov     r2, #4
        strh    r2, [r1]
        mov     r2, #5
        strh    r2, [r1]
        ldrh    r2, [r1]
        add     r7, r2, r7, ror #1
        subs    r6, r6, #1
        bne     4b
        str     r7, [r9, #4]

        @ Checksums over a slice of work RAM, in ARM and in Thumb.
        mov     r1, #0x02000000
        and     r2, r8, #31
        add     r1, r1, r2, lsl #10
        mov     r2, #256
        mov     r3, #0
5:      ldr     r4, [r1], #4
        eor     r3, r4, r3, ror #5
        add     r3, r3, r8
        str     r3, [r1, #-4]
        subs    r2, r2, #1
        bne     5b
        str     r3, [r9, #8]
        ldr     r1, =thumb_sum + 1
        mov     lr, pc
        bx      r1
        str     r0, [r9, #12]
        mov     r0, #0x04000000
        b       frame

        .thumb
        .thumb_func
thumb_sum:
        ldr     r1, =0x02010000
        mov     r2, #128
        mov     r0, #0
6:      ldrh    r3, [r1]
        add     r0, r0, r3
        lsl     r3, r0, #3
        eor     r0, r3
        strh    r0, [r1]
        add     r1, #2
        sub     r2, #1
        bne     6b
        bx      lr
        .ltorg

        .arm
        .align  2
wave:
        .byte   0, 24, 48, 70, 90, 106, 117, 124, 127, 124, 117, 106, 90, 70, 48, 24
        .byte   0, -24, -48, -70, -90, -106, -117, -124, -127, -124, -117, -106, -90, -70, -48, -24
        .ltorg
