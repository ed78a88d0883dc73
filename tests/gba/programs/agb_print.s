@ Prints "agbprint line\n" through the cartridge debug print once a frame: unlocks the
@ print area, writes the line into the ring at 0x09FD0000 (bank 0x01FD), sets the context's
@ get and put indexes round it and calls the flush software interrupt.
        .arm
        .text
        .global _start
_start:
        ldr     r0, =0x09FE2FFE
        mov     r1, #0x20
        strh    r1, [r0]                @ unlock
        ldr     r2, =0x09FE20F8
        ldr     r1, =0x01FD
        strh    r1, [r2, #2]            @ bank
        mov     r6, #0x04000000
frame:
        ldrh    r1, [r6, #6]            @ VCOUNT
        cmp     r1, #160
        bne     frame
        ldr     r3, =text
        ldr     r4, =0x09FD0000
        mov     r5, #0
copy:
        ldrh    r1, [r3, r5]
        strh    r1, [r4, r5]
        add     r5, r5, #2
        cmp     r5, #14
        blt     copy
        mov     r1, #0
        strh    r1, [r2, #4]            @ get
        strh    r5, [r2, #6]            @ put
        swi     0xFA0000
leave:
        ldrh    r1, [r6, #6]
        cmp     r1, #160
        beq     leave
        b       frame
text:
        .ascii  "agbprint line\n"
        .align  2
        .ltorg
