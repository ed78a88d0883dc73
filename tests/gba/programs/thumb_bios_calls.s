@ Calls the unpacking and decompression BIOS functions from ARM and from Thumb state on
@ streams the test places in work RAM, then stops at a Thumb breakpoint.
@ Sources: 0x02000000 LZ77, 0x02008000 Huffman, 0x02010000 run-length, 0x02014000 Diff8,
@ 0x02018000 Diff16, 0x0201C000 BitUnPack data with its record at 0x0201E000.

        .arm
        .text
        .global _start
_start:
        ldr     sp, =0x03007F00
        ldr     r0, =0x02000000
        ldr     r1, =0x02020000
        swi     0x110000                @ LZ77UnCompWram
        ldr     r0, =0x02008000
        ldr     r1, =0x02024000
        swi     0x130000                @ HuffUnComp
        ldr     r0, =0x02010000
        ldr     r1, =0x02028000
        swi     0x140000                @ RLUnCompWram
        ldr     r0, =0x02014000
        ldr     r1, =0x0202C000
        swi     0x160000                @ Diff8bitUnFilterWram
        ldr     r0, =0x0201C000
        ldr     r1, =0x02034000
        ldr     r2, =0x0201E000
        swi     0x100000                @ BitUnPack
        adr     r0, thumb_calls + 1
        bx      r0
        .ltorg

        .thumb
        .align  2
thumb_calls:
        ldr     r0, =0x02000000
        ldr     r1, =0x06000000
        swi     0x12                    @ LZ77UnCompVram
        ldr     r0, =0x02010000
        ldr     r1, =0x06004000
        swi     0x15                    @ RLUnCompVram
        ldr     r0, =0x02014000
        ldr     r1, =0x06008000
        swi     0x17                    @ Diff8bitUnFilterVram
        ldr     r0, =0x02018000
        ldr     r1, =0x02030000
        swi     0x18                    @ Diff16bitUnFilter
        ldr     r0, =0x02008000
        ldr     r1, =0x0600C000
        swi     0x13                    @ HuffUnComp to video RAM
        ldr     r0, =0x0201C000
        ldr     r1, =0x02038000
        ldr     r2, =0x0201E000
        swi     0x10                    @ BitUnPack
        ldr     r0, =0x02000000
        ldr     r1, =0x0203C000
        swi     0x11                    @ LZ77UnCompWram
        .hword  0xBE00                  @ breakpoint
        .align  2
        .ltorg
