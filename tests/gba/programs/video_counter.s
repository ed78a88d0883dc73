@ Mode 3: a blue screen with a red band on lines 20-59, and pixel (0, 0) set to the
@ number of VBlanks seen so far (as its colour), so a picture tells which frame it is.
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
        mov     r5, #0
frame:
        ldrh    r1, [r0, #6]            @ VCOUNT
        cmp     r1, #160
        bne     frame
        add     r5, r5, #1
        strh    r5, [r4]
leave:
        ldrh    r1, [r0, #6]
        cmp     r1, #160
        beq     leave
        b       frame
        .ltorg
