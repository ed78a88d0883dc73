@ Mode 0, BG0 with 16-colour tiles from character base 3 (0x0600C000) and its map at
@ 0x06004000: the left half of each map row names tile 0 (at 0x0600C000), the right half
@ tile 512, which would lie at 0x06010000 in sprite video RAM. Both tiles are filled
@ with colour 1 (white); the backdrop is red. Ends at a breakpoint once set up.
        .arm
        .text
        .global _start
_start:
        mov     r0, #0x04000000
        mov     r1, #0x0080
        strh    r1, [r0]                @ DISPCNT: forced blank while filling
        mov     r2, #0x05000000
        mov     r1, #0x001F
        strh    r1, [r2]                @ backdrop red
        ldr     r1, =0x7FFF
        strh    r1, [r2, #2]            @ colour 1 white
        ldr     r1, =0x11111111
        ldr     r2, =0x0600C000         @ tile 0
        ldr     r3, =0x06010000         @ tile 512
        mov     r4, #8
fill_tiles:
        str     r1, [r2], #4
        str     r1, [r3], #4
        subs    r4, r4, #1
        bne     fill_tiles
        ldr     r2, =0x06004000         @ map: 32 rows of 32 entries
        ldr     r3, =512
        mov     r4, #0
fill_map:
        and     r5, r4, #31
        cmp     r5, #16
        movlo   r5, #0
        movhs   r5, r3
        strh    r5, [r2], #2
        add     r4, r4, #1
        cmp     r4, #1024
        bne     fill_map
        ldr     r1, =(3 << 2) | (8 << 8)
        strh    r1, [r0, #8]            @ BG0CNT: character base 3, screen base 8
        mov     r1, #0x0100
        strh    r1, [r0]                @ DISPCNT: mode 0, BG0 on
        .word   0xE1200070              @ breakpoint trap
        .ltorg
