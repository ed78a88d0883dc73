@ Tiles, a sprite and, frame by frame, one kind of change at a time to what the lines read,
@ for the renderer's kept lines. r5 counts VBlanks from 1; at the VBlank of frame:
@   10  a processor store to the map          20  a DMA into a tile
@   30  a palette store                       40  a sprite attribute store
@   45-49  sprite 0 moved onto other lines at line 30
@   50-59  BG0HOFS rewritten at line 80       60-69  the map rewritten at line 100
@   70-79  a palette entry rewritten at line 60
@   80  mode 1 with a slanted BG2; 80-89 BG2Y rewritten at line 50
@   90  alpha blending of BG2 over BG0        95  other blend weights
@   100 window 0                              105 effects outside the window
@ Each mid-frame change is put back at the next VBlank, so that the same frame repeats.
        .arm
        .text
        .global _start
_start:
        mov     r0, #0x04000000
        mov     r4, #0x05000000
        ldr     r1, =0x001F
        strh    r1, [r4, #2]
        ldr     r1, =0x03E0
        strh    r1, [r4, #4]
        ldr     r1, =0x7C00
        strh    r1, [r4, #6]
        ldr     r1, =0x7FFF
        add     r2, r4, #0x200
        strh    r1, [r2, #2]            @ OBJ colour 1
        mov     r4, #0x06000000
        ldr     r1, =0x11111111         @ tile 1: colour 1
        mov     r2, #0x20
tile1:
        str     r1, [r4, r2]
        add     r2, r2, #4
        cmp     r2, #0x40
        blt     tile1
        ldr     r1, =0x32323232         @ tile 2: stripes of colours 2 and 3
tile2:
        str     r1, [r4, r2]
        add     r2, r2, #4
        cmp     r2, #0x60
        blt     tile2
        ldr     r4, =0x0600F800         @ screen block 31: tiles 1 and 2 in turn
        mov     r2, #0
map:
        mov     r1, r2, lsr #1
        and     r1, r1, #1
        add     r1, r1, #1
        strh    r1, [r4, r2]
        add     r2, r2, #2
        cmp     r2, #0x800
        blt     map
        ldr     r4, =0x0600F000         @ the rotated map: tiles 1 and 2 in turn
        ldr     r1, =0x02010201
        mov     r2, #0
affineMap:
        str     r1, [r4, r2]
        add     r2, r2, #4
        cmp     r2, #0x100
        blt     affineMap
        ldr     r4, =0x06010000         @ sprite tiles 0-3: colour 1
        ldr     r1, =0x11111111
        mov     r2, #0
objTiles:
        str     r1, [r4, r2]
        add     r2, r2, #4
        cmp     r2, #0x80
        blt     objTiles
        mov     r4, #0x07000000         @ every sprite hidden but sprite 0, 16x16 at (50, 40)
        mov     r1, #0x200
        mov     r2, #0
hide:
        strh    r1, [r4, r2]
        add     r2, r2, #8
        cmp     r2, #0x400
        blt     hide
        mov     r1, #40
        strh    r1, [r4]
        ldr     r1, =0x4032
        strh    r1, [r4, #2]
        mov     r1, #0
        strh    r1, [r4, #4]
        ldr     r1, =0x1F00
        strh    r1, [r0, #0x08]         @ BG0CNT: screen block 31
        ldr     r1, =0x1140
        strh    r1, [r0]                @ DISPCNT: mode 0, BG0, OBJ, 1D sprite tiles
        mov     r5, #0
frame:
        ldrh    r1, [r0, #6]
        cmp     r1, #160
        bne     frame
        add     r5, r5, #1
        mov     r1, #0                  @ put back the mid-frame changes
        strh    r1, [r0, #0x10]
        strh    r1, [r0, #0x2C]
        cmp     r5, #71                 @ later frames write no video RAM
        ldrlt   r4, =0x0600FBC8         @ map entry (4, 15)
        movlt   r1, #1
        strlth  r1, [r4]
        ldr     r4, =0x05000004
        ldr     r1, =0x03E0
        strh    r1, [r4]
        mov     r4, #0x07000000         @ sprite 0 away at line 100 in frames 45-50
        cmp     r5, #45
        rsbges  r1, r5, #50
        movge   r1, #100
        strgeh  r1, [r4]
        cmp     r5, #51                 @ and back at line 40
        moveq   r1, #40
        streqh  r1, [r4]
        cmp     r5, #10
        bleq    cpuStore
        cmp     r5, #20
        bleq    dmaCopy
        cmp     r5, #30
        bleq    paletteStore
        cmp     r5, #40
        bleq    spriteStore
        cmp     r5, #80
        bleq    mode1
        cmp     r5, #90
        bleq    blending
        cmp     r5, #95
        ldreq   r1, =0x040C
        streqh  r1, [r0, #0x52]         @ other blend weights, the same renderer
        cmp     r5, #100
        bleq    window
        cmp     r5, #105
        moveq   r1, #0x35
        streqh  r1, [r0, #0x4A]         @ blending outside window 0 too
        cmp     r5, #45
        blt     leave
        cmp     r5, #50
        bge     scrollMidFrame
        mov     r3, #30
        bl      waitLine
        and     r1, r5, #1              @ sprite 0 to line 40 or 48 by frame
        mov     r1, r1, lsl #3
        add     r1, r1, #40
        mov     r4, #0x07000000
        strh    r1, [r4]
        b       leave
scrollMidFrame:
        cmp     r5, #60
        bge     mapMidFrame
        mov     r3, #80
        bl      waitLine
        mov     r1, #3
        strh    r1, [r0, #0x10]         @ BG0HOFS
        b       leave
mapMidFrame:
        cmp     r5, #70
        bge     paletteMidFrame
        mov     r3, #100
        bl      waitLine
        ldr     r4, =0x0600FBC8
        and     r1, r5, #1              @ tile 1 or 2 by frame: a frame differs from the last
        add     r1, r1, #1
        strh    r1, [r4]
        b       leave
paletteMidFrame:
        cmp     r5, #80
        bge     affineMidFrame
        mov     r3, #60
        bl      waitLine
        ldr     r4, =0x05000004
        mov     r1, r5, lsl #5
        strh    r1, [r4]
        b       leave
affineMidFrame:
        cmp     r5, #90
        bge     leave
        mov     r3, #50
        bl      waitLine
        mov     r1, r5, lsl #8
        strh    r1, [r0, #0x2C]         @ BG2Y_L: Y reloads, X goes on from the line above
leave:
        ldrh    r1, [r0, #6]
        cmp     r1, #160
        beq     leave
        b       frame

waitLine:
        ldrh    r1, [r0, #6]
        cmp     r1, r3
        bne     waitLine
        bx      lr

cpuStore:
        ldr     r4, =0x0600F944         @ map entry (2, 5): tile 1 becomes tile 2
        mov     r1, #2
        strh    r1, [r4]
        bx      lr

dmaCopy:
        ldr     r1, =newTile
        str     r1, [r0, #0xD4]
        ldr     r1, =0x06000020
        str     r1, [r0, #0xD8]
        ldr     r1, =0x84000008         @ 8 words, at once
        str     r1, [r0, #0xDC]
        bx      lr

paletteStore:
        ldr     r4, =0x05000006
        ldr     r1, =0x7FE0
        strh    r1, [r4]
        bx      lr

spriteStore:
        mov     r4, #0x07000000
        ldr     r1, =0x405A             @ x 90
        strh    r1, [r4, #2]
        bx      lr

mode1:
        ldr     r1, =0x1E00
        strh    r1, [r0, #0x0C]         @ BG2CNT: 128x128, screen block 30, before BG0
        ldr     r1, =0x1F01
        strh    r1, [r0, #0x08]
        mov     r1, #0x100
        strh    r1, [r0, #0x20]         @ PA
        strh    r1, [r0, #0x26]         @ PD
        mov     r1, #0x40
        strh    r1, [r0, #0x22]         @ PB: a slant, so that X moves from line to line
        ldr     r1, =0x1541
        strh    r1, [r0]                @ DISPCNT: mode 1, BG0, BG2, OBJ
        bx      lr

blending:
        ldr     r1, =0x0144
        strh    r1, [r0, #0x50]         @ BLDCNT: alpha, BG2 over BG0
        ldr     r1, =0x0808
        strh    r1, [r0, #0x52]
        bx      lr

window:
        ldr     r1, =0x2080
        strh    r1, [r0, #0x40]         @ WIN0H: 32-128
        ldr     r1, =0x1070
        strh    r1, [r0, #0x44]         @ WIN0V: 16-112
        mov     r1, #0x3F
        strh    r1, [r0, #0x48]
        mov     r1, #0x15
        strh    r1, [r0, #0x4A]         @ outside: BG0, BG2, OBJ, no effects
        ldr     r1, =0x3541
        strh    r1, [r0]
        bx      lr

        .ltorg
        .align  2
newTile:
        .word   0x23232323, 0x12121212, 0x23232323, 0x12121212
        .word   0x23232323, 0x12121212, 0x23232323, 0x12121212
