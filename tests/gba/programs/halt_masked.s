@ Halts while the VCOUNT-match request (line 100) cannot be taken, and after each halt
@ records VCOUNT and IF (8 bytes a halt) at 0x02000000: three halts with IME clear, then
@ one with IME set but IRQs disabled in the CPSR. No handler is installed; the program
@ only polls. Ends at a breakpoint with r4 at the end of the table.
        .arm
        .text
        .global _start
_start:
        mov     r0, #0x04000000
        add     r3, r0, #0x200
        ldr     r1, =(100 << 8) | 0x20
        strh    r1, [r0, #4]            @ DISPSTAT: VCOUNT match at 100, its IRQ enabled
        mov     r1, #4
        strh    r1, [r3]                @ IE: VCOUNT match
        mov     r1, #0
        strh    r1, [r3, #8]            @ IME clear
        mov     r4, #0x02000000
        mov     r5, #3
masked:
        bl      halt_once
        subs    r5, r5, #1
        bne     masked
        mov     r1, #1
        strh    r1, [r3, #8]            @ IME set
        msr     cpsr_c, #0x9F           @ system mode, IRQs disabled
        bl      halt_once
        .word   0xE1200070              @ breakpoint trap

@ Acknowledges every request, halts, then records VCOUNT and IF.
halt_once:
        ldr     r1, =0xFFFF
        strh    r1, [r3, #2]
        mov     r1, #0
        strb    r1, [r0, #0x301]        @ HALTCNT: halt until a request
        ldrh    r1, [r0, #6]
        ldrh    r2, [r3, #2]
        stmia   r4!, {r1, r2}
        bx      lr
        .ltorg
