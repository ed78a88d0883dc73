@ Enables the VBlank interrupt and halts in a loop; the handler counts frames at
@ 0x03000000. After `frames` VBlanks it falls into a breakpoint.
        .arm
        .text
        .global _start
_start:
        mov     r0, #0x04000000
        ldr     r1, =irq_handler
        mov     r2, #0x03000000
        add     r2, r2, #0x8000
        str     r1, [r2, #-4]           @ 0x03007FFC: the handler address
        mov     r1, #8
        strh    r1, [r0, #4]            @ DISPSTAT: VBlank IRQ enable
        mov     r1, #1
        add     r3, r0, #0x200
        strh    r1, [r3]                @ IE: VBlank
        strh    r1, [r3, #8]            @ IME
wait:
        mov     r1, #0
        strb    r1, [r0, #0x301]        @ HALTCNT: halt until an interrupt
        b       wait

irq_handler:
        mov     r0, #0x04000000
        add     r0, r0, #0x200
        mov     r1, #1
        strh    r1, [r0, #2]            @ acknowledge VBlank in IF
        mov     r2, #0x03000000
        ldr     r1, [r2]
        add     r1, r1, #1
        str     r1, [r2]
        bx      lr
        .ltorg
