@ A multiboot program: runs from work RAM at 0x02000000 and stops on a breakpoint.
        .arm
        .text
        .global _start
_start:
        adr     r0, _start
        mov     r1, #0x2A
        .word   0xE1200070              @ breakpoint trap
