@ Mode 3 for the window tests of the RAM tools, the cheats and the blenders: a blue screen
@ with a red band on lines 20-59. At the start of each VBlank the loop reads the halfword
@ counter at 0x03000010, writes it back plus 1, paints the 16x16 block at the top left in
@ twice the value read (as a colour: a RAM search for a change by 1 finds the counter, not
@ the block), and moves a white 8x40 bar on lines 100-139 to column (counter & 127); the
@ same lines' columns 200-207 flicker, white on even counts and blue on odd ones (what a
@ blender that smooths flicker mixes). The counter lives only in memory, so a cheat that
@ writes it at the VBlank stops the block on the cheat's value, the bar and the flicker.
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
        mov     r1, #0x1F               @ red
        ldr     r2, =9600               @ line 20
        ldr     r3, =28800              @ line 60
band:
        strh    r1, [r4, r2]
        add     r2, r2, #2
        cmp     r2, r3
        blt     band
        mov     r6, #0x03000000
        mov     r1, #0
        strh    r1, [r6, #0x10]
        mov     r7, #0                  @ the bar's column as last drawn
frame:
        ldrh    r1, [r0, #6]            @ VCOUNT
        cmp     r1, #160
        bne     frame
        ldrh    r5, [r6, #0x10]
        add     r1, r5, #1
        strh    r1, [r6, #0x10]
        @ The block: 16 lines of 16 pixels in twice the counter's value.
        mov     r10, r5, lsl #1
        mov     r2, r4
        mov     r3, #16
block_line:
        mov     r1, #16
block_pixel:
        strh    r10, [r2], #2
        subs    r1, r1, #1
        bne     block_pixel
        add     r2, r2, #448            @ to the next line: 480 bytes less 32
        subs    r3, r3, #1
        bne     block_line
        @ The bar: blue over the old one, then white at the new column.
        ldr     r1, =0x7C00
        mov     r2, r7
        bl      bar
        and     r7, r5, #127
        ldr     r1, =0x7FFF
        mov     r2, r7
        bl      bar
        tst     r5, #1
        ldreq   r1, =0x7FFF
        ldrne   r1, =0x7C00
        mov     r2, #200
        bl      bar
leave:
        ldrh    r1, [r0, #6]
        cmp     r1, #160
        beq     leave
        b       frame

@ Paints 8 columns from column r2 on lines 100-139 in colour r1 (r2, r3, r8, r9 used).
bar:
        ldr     r3, =48000              @ line 100
        add     r3, r3, r2, lsl #1
        add     r3, r3, r4
        mov     r8, #40
bar_line:
        mov     r9, #8
        mov     r2, r3
bar_pixel:
        strh    r1, [r2], #2
        subs    r9, r9, #1
        bne     bar_pixel
        add     r3, r3, #480
        subs    r8, r8, #1
        bne     bar_line
        bx      lr
        .ltorg
