@ An instruction mix for comparing the disassembler with the tool chain's own listing.
        .arm
        .text
        .global _start
_start:
        mov     r0, r0
        mov     r0, #0x100
        mvn     r1, #0
        add     r0, r1, #16
        sub     r2, r3, r4
        and     r0, r1, r2, lsl #3
        orr     r5, r6, r7, lsr #32
        eor     r8, r9, r10, asr #5
        bic     r11, r12, lr, ror #7
        rsb     r0, r1, r2, rrx
        adc     r0, r1, r2, lsl r3
        sbc     r4, r5, r6, ror r7
        rsc     r0, r0, #0xFF000000
        cmp     r0, #1
        cmn     r1, r2
        tst     r3, #0x80
        teq     r4, r5
        movs    r0, r1
        addeq   r0, r0, #1
        movne   r1, #2
        mrs     r0, cpsr
        msr     cpsr_fc, r0
        msr     cpsr_f, #0xF0000000
        mul     r0, r1, r2
        mla     r3, r4, r5, r6
        umull   r0, r1, r2, r3
        smlal   r4, r5, r6, r7
        swp     r0, r1, [r2]
        swpb    r3, r4, [r5]
        ldr     r0, [r1]
        ldr     r0, [r1, #-4]!
        ldr     r0, [r1], #4
        ldrt    r0, [r1], #4
        ldrb    r2, [r3, #255]
        str     r0, [r1, r2, lsl #2]
        str     r0, [r1, -r2]
        ldrh    r0, [r1, #2]
        strh    r0, [r1, #-6]!
        ldrsb   r0, [r1, -r2]
        ldrsh   r3, [r4], #8
        ldr     r0, literal
        stmdb   sp!, {r4-r7, lr}
        ldmia   sp!, {r4, r5, pc}
        stmia   r0!, {r1, r2}
        ldmib   r3, {r0, r2-r4}
        ldmda   r1!, {r7}
        stmia   r0, {r1-r12}^
        bx      lr
        swi     0x5
        b       _start
        bl      thumb_part
        beq     _start
literal:
        .word   0x12345678

        .thumb
        .syntax unified
        .thumb_func
thumb_part:
        lsls    r0, r1, #2
        lsrs    r2, r3, #32
        asrs    r4, r5, #1
        adds    r0, r1, r2
        subs    r3, r4, r5
        adds    r0, r1, #7
        subs    r2, r2, #1
        movs    r0, #255
        cmp     r1, #0
        adds    r2, #100
        subs    r3, #1
        ands    r0, r1
        eors    r2, r3
        lsls    r4, r5
        lsrs    r6, r7
        asrs    r0, r1
        adcs    r2, r3
        sbcs    r4, r5
        rors    r6, r7
        tst     r0, r1
        cmp     r2, r3
        cmn     r4, r5
        orrs    r6, r7
        bics    r0, r1
        mvns    r2, r3
        add     r8, r0
        cmp     r0, r9
        mov     r8, r8
        mov     r0, r12
        bx      lr
        ldr     r0, thumb_literal
        str     r0, [r1, r2]
        strb    r3, [r4, r5]
        ldr     r0, [r1, r2]
        ldrb    r3, [r4, r5]
        strh    r0, [r1, r2]
        ldrsb   r0, [r1, r2]
        ldrh    r0, [r1, r2]
        ldrsh   r0, [r1, r2]
        str     r0, [r1, #4]
        ldr     r0, [r1, #124]
        strb    r2, [r3, #31]
        ldrb    r2, [r3, #1]
        strh    r4, [r5, #2]
        ldrh    r4, [r5, #62]
        str     r0, [sp, #8]
        ldr     r1, [sp, #1020]
        add     r0, sp, #16
        add     sp, #16
        push    {lr}
        push    {r4-r7}
        push    {r0, r2, lr}
        pop     {pc}
        pop     {r4, r5, pc}
        pop     {r1-r3}
        stmia   r0!, {r1, r2}
        ldmia   r3!, {r4-r7}
        swi     0x12
        beq     thumb_part
        bne     thumb_back
        b       thumb_part
        bl      helper
thumb_back:
        bl      thumb_part
        .thumb_func
helper:
        bx      lr
        .align  2
thumb_literal:
        .word   0x08000000
