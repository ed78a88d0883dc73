@ The replacement BIOS run when no BIOS file is loaded. Only the exception vectors,
@ the interrupt and software-interrupt entries and the calls the machine sends here
@ (IntrWait, VBlankIntrWait, Div, DivArm) matter; every other call is emulated.
        .arm
        .text
        .global _start
_start:
        b       reset_entry             @ 0x00 reset
        b       undefined_entry         @ 0x04 undefined instruction
        b       swi_entry               @ 0x08 software interrupt
        .word   0                       @ 0x0C prefetch abort
        .word   0                       @ 0x10 data abort
        .word   0                       @ 0x14 reserved
        b       irq_entry               @ 0x18 IRQ
        .word   0                       @ 0x1C FIQ

reset_entry:
        mov     lr, #0x08000000
        bx      lr

@ Calls the game's handler whose address sits in the last word of on-chip RAM.
irq_entry:
        stmfd   sp!, {r0-r3, r12, lr}
        mov     r0, #0x04000000
        add     lr, pc, #0
        ldr     pc, [r0, #-4]
        ldmfd   sp!, {r0-r3, r12, lr}
        subs    pc, lr, #4

@ Call number from the comment byte; routines run in system mode with the caller's
@ IRQ-disable bit.
swi_entry:
        stmfd   sp!, {r11, r12, lr}
        ldrb    r12, [lr, #-2]
        cmp     r12, #10
        movhs   r12, #0
        adr     r11, swi_table
        ldr     r12, [r11, r12, lsl #2]
        mrs     r11, spsr
        stmfd   sp!, {r11}
        and     r11, r11, #0x80
        orr     r11, r11, #0x1F
        msr     cpsr_c, r11
        stmfd   sp!, {r2, lr}
        mov     lr, pc
        bx      r12
        ldmfd   sp!, {r2, lr}
        mov     r12, #0xD3
        msr     cpsr_c, r12
        ldmfd   sp!, {r11}
        msr     spsr_fsxc, r11
        ldmfd   sp!, {r11, r12, lr}
        movs    pc, lr

swi_table:
        .word   swi_return, swi_return, swi_return, swi_return
        .word   intr_wait, vblank_intr_wait, div, div_arm, sqrt, arc_tan

swi_return:
        bx      lr

@ r0 non-zero: discard already flagged interrupts first; r1: the bits to wait for.
intr_wait:
        mov     r12, #0x04000000
        add     r2, r12, #0x200
        cmp     r0, #0
        beq     intr_wait_test
        mov     r3, #0
        strh    r3, [r2, #8]
        ldrh    r3, [r12, #-8]
        bic     r3, r3, r1
        strh    r3, [r12, #-8]
        mov     r3, #1
        strh    r3, [r2, #8]
intr_wait_test:
        mov     r3, #0
        strh    r3, [r2, #8]
        ldrh    r3, [r12, #-8]
        ands    r0, r3, r1
        eorne   r3, r3, r0
        strneh  r3, [r12, #-8]
        mov     r3, #1
        strh    r3, [r2, #8]
        bxne    lr
        mov     r3, #0
        strb    r3, [r12, #0x301]
        b       intr_wait_test

vblank_intr_wait:
        mov     r0, #1
        mov     r1, #1
        b       intr_wait

div_arm:
        mov     r3, r0
        mov     r0, r1
        mov     r1, r3
@ Signed r0 / r1: quotient r0, remainder r1 (sign of the dividend), |quotient| r3.
div:
        stmfd   sp!, {r4, lr}
        eor     r4, r0, r1
        mov     r12, r0
        cmp     r0, #0
        rsblt   r0, r0, #0
        cmp     r1, #0
        rsblt   r1, r1, #0
        mov     r3, #0
        beq     div_done
        mov     r2, #1
div_align:
        cmp     r1, r0, lsr #1
        movls   r1, r1, lsl #1
        movls   r2, r2, lsl #1
        bls     div_align
div_step:
        cmp     r0, r1
        subhs   r0, r0, r1
        orrhs   r3, r3, r2
        movs    r2, r2, lsr #1
        movne   r1, r1, lsr #1
        bne     div_step
div_done:
        mov     r1, r0
        cmp     r12, #0
        rsblt   r1, r1, #0
        mov     r0, r3
        cmp     r4, #0
        rsblt   r0, r0, #0
        ldmfd   sp!, {r4, lr}
        bx      lr

@ Integer square root of r0.
sqrt:
        mov     r1, #0
        mov     r2, #0x40000000
sqrt_scale:
        cmp     r2, r0
        movhi   r2, r2, lsr #2
        bhi     sqrt_scale
sqrt_step:
        cmp     r2, #0
        beq     sqrt_done
        add     r3, r1, r2
        cmp     r0, r3
        subhs   r0, r0, r3
        movhs   r1, r1, lsr #1
        addhs   r1, r1, r2
        movlo   r1, r1, lsr #1
        mov     r2, r2, lsr #2
        b       sqrt_step
sqrt_done:
        mov     r0, r1
        bx      lr

@ Arctangent of r0 (1.14 fixed point) by an odd polynomial.
arc_tan:
        mul     r1, r0, r0
        mov     r1, r1, asr #14
        rsb     r1, r1, #0
        adr     r12, arc_tan_coefficients
        mov     r3, #0xA9
        mov     r2, #7
arc_tan_step:
        mul     r3, r1, r3
        mov     r3, r3, asr #14
        ldr     lr, [r12], #4
        add     r3, r3, lr
        subs    r2, r2, #1
        bne     arc_tan_step
        mul     r0, r3, r0
        mov     r0, r0, asr #16
        bx      lr
arc_tan_coefficients:
        .word   0x390, 0x91C, 0xFB6, 0x16AA, 0x2081, 0x3651, 0xA2F9

@ Hands the fault to a debugger in the cartridge when the header asks for one.
undefined_entry:
        mov     sp, #0x03000000
        add     sp, sp, #0x7F00
        add     sp, sp, #0xF0
        stmfd   sp!, {r12, lr}
        mrs     r12, spsr
        stmfd   sp!, {r12}
        mrs     r12, cpsr
        stmfd   sp!, {r12}
        mov     r12, #0x08000000
        ldrb    lr, [r12, #0x9C]
        cmp     lr, #0xA5
        bne     undefined_return
        ldrb    lr, [r12, #0xB4]
        tst     lr, #0x80
        ldrne   r12, debugger_high
        ldreq   r12, debugger_low
        mov     lr, pc
        bx      r12
undefined_return:
        mov     sp, #0x03000000
        add     sp, sp, #0x7F00
        add     sp, sp, #0xE0
        ldmfd   sp!, {r12}
        msr     cpsr_fsxc, r12
        ldmfd   sp!, {r12}
        msr     spsr_fsxc, r12
        ldmfd   sp!, {r12, lr}
        subs    pc, lr, #4
debugger_high:
        .word   0x09FE2000
debugger_low:
        .word   0x09FFC000

        .org    692
