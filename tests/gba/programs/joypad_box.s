@ Mode 3: a blue screen showing, each frame, the VBlank count as the colour of pixel (0, 0),
@ the keys held (KEYINPUT inverted, bits 0-9) as the colour of pixel (1, 0), and a white
@ 8x8 box on lines 80-87 that moves one pixel right each frame Right is held and one left
@ for Left (x in 0..232, also the colour of pixel (2, 0) and the halfword at 0x03000000).
        .arm
        .text
        .global _start
_start:
        mov     r0, #0x04000000
        ldr     r1, =0x0403
        strh    r1, [r0]                @ DISPCNT: mode 3, BG2
        mov     r4, #0x06000000
        ldr     r1, =0x7C00             @ blue
        mov     r2, #0
        ldr     r3, =76800
fill:
        strh    r1, [r4, r2]
        add     r2, r2, #2
        cmp     r2, r3
        blt     fill
        mov     r5, #0                  @ frames
        mov     r6, #0                  @ box x
        mov     r9, #0x03000000
frame:
        ldrh    r1, [r0, #6]            @ VCOUNT
        cmp     r1, #160
        bne     frame
        add     r5, r5, #1
        strh    r5, [r4]
        ldr     r1, =0x130
        ldrh    r7, [r0, r1]            @ KEYINPUT: 0 bits are held keys
        mvn     r7, r7
        ldr     r1, =0x3FF
        and     r7, r7, r1
        strh    r7, [r4, #2]
        ldr     r1, =0x7C00
        bl      box                     @ the box leaves its place
        tst     r7, #0x10               @ Right
        addne   r6, r6, #1
        tst     r7, #0x20               @ Left
        subne   r6, r6, #1
        cmp     r6, #0
        movlt   r6, #0
        cmp     r6, #232
        movgt   r6, #232
        strh    r6, [r9]
        strh    r6, [r4, #4]
        ldr     r1, =0x7FFF             @ white
        bl      box
leave:
        ldrh    r1, [r0, #6]
        cmp     r1, #160
        beq     leave
        b       frame

@ An 8x8 square of colour r1 at (r6, 80); uses r2, r3 and r8.
box:
        mov     r8, #80
row:
        mov     r3, #480                @ bytes a line
        mul     r3, r8, r3
        add     r3, r3, r6, lsl #1
        add     r3, r3, r4
        mov     r2, #0
column:
        strh    r1, [r3, r2]
        add     r2, r2, #2
        cmp     r2, #16
        blt     column
        add     r8, r8, #1
        cmp     r8, #88
        blt     row
        bx      lr
        .ltorg
