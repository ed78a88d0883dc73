@ Every data-processing operation in every operand form, flag-setting, with
@ r1 = 0x7FFF00F0, r2 = 0x8000001F, r3 = 4 and the flags preset to C and V; each leaves
@ its result (compares: none) and its NZCV nibble in the table at 0x02000000. Then the
@ forms without S, which leave the flags alone. Ends at the breakpoint opcode.
        .arm
        .text
        .global _start

        .macro  put reg
        str     \reg, [r11], #4
        .endm
        .macro  putflags
        mrs     r10, cpsr
        mov     r10, r10, lsr #28
        str     r10, [r11], #4
        .endm

_start:
        mov     r11, #0x02000000
        ldr     r1, =0x7FFF00F0
        ldr     r2, =0x8000001F
        mov     r3, #4
        msr     cpsr_f, #0x30000000
        ands    r0, r1, #0xFF000000
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        ands    r0, r1, r2, lsl #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        ands    r0, r1, r2, lsl r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        ands    r0, r1, r2, lsr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        ands    r0, r1, r2, lsr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        ands    r0, r1, r2, asr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        ands    r0, r1, r2, asr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        ands    r0, r1, r2, ror #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        ands    r0, r1, r2, ror r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        eors    r0, r1, #0xFF000000
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        eors    r0, r1, r2, lsl #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        eors    r0, r1, r2, lsl r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        eors    r0, r1, r2, lsr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        eors    r0, r1, r2, lsr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        eors    r0, r1, r2, asr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        eors    r0, r1, r2, asr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        eors    r0, r1, r2, ror #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        eors    r0, r1, r2, ror r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        subs    r0, r1, #0xFF000000
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        subs    r0, r1, r2, lsl #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        subs    r0, r1, r2, lsl r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        subs    r0, r1, r2, lsr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        subs    r0, r1, r2, lsr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        subs    r0, r1, r2, asr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        subs    r0, r1, r2, asr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        subs    r0, r1, r2, ror #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        subs    r0, r1, r2, ror r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        rsbs    r0, r1, #0xFF000000
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        rsbs    r0, r1, r2, lsl #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        rsbs    r0, r1, r2, lsl r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        rsbs    r0, r1, r2, lsr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        rsbs    r0, r1, r2, lsr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        rsbs    r0, r1, r2, asr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        rsbs    r0, r1, r2, asr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        rsbs    r0, r1, r2, ror #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        rsbs    r0, r1, r2, ror r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        adds    r0, r1, #0xFF000000
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        adds    r0, r1, r2, lsl #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        adds    r0, r1, r2, lsl r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        adds    r0, r1, r2, lsr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        adds    r0, r1, r2, lsr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        adds    r0, r1, r2, asr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        adds    r0, r1, r2, asr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        adds    r0, r1, r2, ror #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        adds    r0, r1, r2, ror r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        adcs    r0, r1, #0xFF000000
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        adcs    r0, r1, r2, lsl #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        adcs    r0, r1, r2, lsl r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        adcs    r0, r1, r2, lsr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        adcs    r0, r1, r2, lsr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        adcs    r0, r1, r2, asr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        adcs    r0, r1, r2, asr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        adcs    r0, r1, r2, ror #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        adcs    r0, r1, r2, ror r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        sbcs    r0, r1, #0xFF000000
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        sbcs    r0, r1, r2, lsl #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        sbcs    r0, r1, r2, lsl r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        sbcs    r0, r1, r2, lsr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        sbcs    r0, r1, r2, lsr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        sbcs    r0, r1, r2, asr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        sbcs    r0, r1, r2, asr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        sbcs    r0, r1, r2, ror #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        sbcs    r0, r1, r2, ror r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        rscs    r0, r1, #0xFF000000
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        rscs    r0, r1, r2, lsl #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        rscs    r0, r1, r2, lsl r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        rscs    r0, r1, r2, lsr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        rscs    r0, r1, r2, lsr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        rscs    r0, r1, r2, asr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        rscs    r0, r1, r2, asr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        rscs    r0, r1, r2, ror #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        rscs    r0, r1, r2, ror r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        tst     r1, #0xFF000000
        putflags
        msr     cpsr_f, #0x30000000
        tst     r1, r2, lsl #4
        putflags
        msr     cpsr_f, #0x30000000
        tst     r1, r2, lsl r3
        putflags
        msr     cpsr_f, #0x30000000
        tst     r1, r2, lsr #4
        putflags
        msr     cpsr_f, #0x30000000
        tst     r1, r2, lsr r3
        putflags
        msr     cpsr_f, #0x30000000
        tst     r1, r2, asr #4
        putflags
        msr     cpsr_f, #0x30000000
        tst     r1, r2, asr r3
        putflags
        msr     cpsr_f, #0x30000000
        tst     r1, r2, ror #4
        putflags
        msr     cpsr_f, #0x30000000
        tst     r1, r2, ror r3
        putflags
        msr     cpsr_f, #0x30000000
        teq     r1, #0xFF000000
        putflags
        msr     cpsr_f, #0x30000000
        teq     r1, r2, lsl #4
        putflags
        msr     cpsr_f, #0x30000000
        teq     r1, r2, lsl r3
        putflags
        msr     cpsr_f, #0x30000000
        teq     r1, r2, lsr #4
        putflags
        msr     cpsr_f, #0x30000000
        teq     r1, r2, lsr r3
        putflags
        msr     cpsr_f, #0x30000000
        teq     r1, r2, asr #4
        putflags
        msr     cpsr_f, #0x30000000
        teq     r1, r2, asr r3
        putflags
        msr     cpsr_f, #0x30000000
        teq     r1, r2, ror #4
        putflags
        msr     cpsr_f, #0x30000000
        teq     r1, r2, ror r3
        putflags
        msr     cpsr_f, #0x30000000
        cmp     r1, #0xFF000000
        putflags
        msr     cpsr_f, #0x30000000
        cmp     r1, r2, lsl #4
        putflags
        msr     cpsr_f, #0x30000000
        cmp     r1, r2, lsl r3
        putflags
        msr     cpsr_f, #0x30000000
        cmp     r1, r2, lsr #4
        putflags
        msr     cpsr_f, #0x30000000
        cmp     r1, r2, lsr r3
        putflags
        msr     cpsr_f, #0x30000000
        cmp     r1, r2, asr #4
        putflags
        msr     cpsr_f, #0x30000000
        cmp     r1, r2, asr r3
        putflags
        msr     cpsr_f, #0x30000000
        cmp     r1, r2, ror #4
        putflags
        msr     cpsr_f, #0x30000000
        cmp     r1, r2, ror r3
        putflags
        msr     cpsr_f, #0x30000000
        cmn     r1, #0xFF000000
        putflags
        msr     cpsr_f, #0x30000000
        cmn     r1, r2, lsl #4
        putflags
        msr     cpsr_f, #0x30000000
        cmn     r1, r2, lsl r3
        putflags
        msr     cpsr_f, #0x30000000
        cmn     r1, r2, lsr #4
        putflags
        msr     cpsr_f, #0x30000000
        cmn     r1, r2, lsr r3
        putflags
        msr     cpsr_f, #0x30000000
        cmn     r1, r2, asr #4
        putflags
        msr     cpsr_f, #0x30000000
        cmn     r1, r2, asr r3
        putflags
        msr     cpsr_f, #0x30000000
        cmn     r1, r2, ror #4
        putflags
        msr     cpsr_f, #0x30000000
        cmn     r1, r2, ror r3
        putflags
        msr     cpsr_f, #0x30000000
        orrs    r0, r1, #0xFF000000
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        orrs    r0, r1, r2, lsl #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        orrs    r0, r1, r2, lsl r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        orrs    r0, r1, r2, lsr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        orrs    r0, r1, r2, lsr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        orrs    r0, r1, r2, asr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        orrs    r0, r1, r2, asr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        orrs    r0, r1, r2, ror #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        orrs    r0, r1, r2, ror r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        movs    r0, #0xFF000000
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        movs    r0, r2, lsl #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        movs    r0, r2, lsl r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        movs    r0, r2, lsr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        movs    r0, r2, lsr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        movs    r0, r2, asr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        movs    r0, r2, asr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        movs    r0, r2, ror #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        movs    r0, r2, ror r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        bics    r0, r1, #0xFF000000
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        bics    r0, r1, r2, lsl #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        bics    r0, r1, r2, lsl r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        bics    r0, r1, r2, lsr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        bics    r0, r1, r2, lsr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        bics    r0, r1, r2, asr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        bics    r0, r1, r2, asr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        bics    r0, r1, r2, ror #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        bics    r0, r1, r2, ror r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        mvns    r0, #0xFF000000
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        mvns    r0, r2, lsl #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        mvns    r0, r2, lsl r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        mvns    r0, r2, lsr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        mvns    r0, r2, lsr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        mvns    r0, r2, asr #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        mvns    r0, r2, asr r3
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        mvns    r0, r2, ror #4
        put     r0
        putflags
        msr     cpsr_f, #0x30000000
        mvns    r0, r2, ror r3
        put     r0
        putflags
        @ Without S nothing changes the flags, whatever the result.
        msr     cpsr_f, #0xF0000000
        add     r0, r1, r2
        put     r0
        sub     r0, r1, r1
        put     r0
        mov     r0, r2, lsl r3
        put     r0
        putflags
        msr     cpsr_f, #0
        mvn     r0, #0
        put     r0
        adc     r0, r1, r2, asr #4
        put     r0
        putflags
        .word   0xE7F000F0              @ breakpoint
        .ltorg
