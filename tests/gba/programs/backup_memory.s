@ Drives the cartridge backup memories as games do. EEPROM: a block written and read
@ back by DMA3 at a 6-bit and at a 14-bit address, the 68 returned bits of each read
@ left as halfwords at 0x02010000 and 0x02010100. Flash (the first write to the save
@ area is the unlock at 0x0E005555): results as bytes at 0x03000000:
@ +0 maker id, +1 device id, +2 a programmed byte, +3/+4 the erase poll and the erased
@ byte, +5 a byte of another sector, +6 bank 0 after a bank-1 program, +7/+8 the chip
@ erase poll and an erased byte, +9 the byte just programmed in bank 1. Ends in a
@ breakpoint.
        .arm
        .text
        .global _start
_start:
        mov     r4, #5                  @ 6-bit address 5
        mov     r5, #6
        adr     r6, pattern1
        bl      eeprom_write
        ldr     r6, =0x02010000
        bl      eeprom_read

        ldr     r4, =0x0123             @ 14-bit address 0x123
        mov     r5, #14
        adr     r6, pattern2
        bl      eeprom_write
        ldr     r6, =0x02010100
        bl      eeprom_read

        mov     r8, #0x03000000         @ flash results
        mov     r0, #0x90               @ identification
        bl      flash_cmd
        ldr     r1, =0x0E000000
        ldrb    r2, [r1]
        strb    r2, [r8, #0]
        ldrb    r2, [r1, #1]
        strb    r2, [r8, #1]
        mov     r0, #0xF0               @ back to the array
        bl      flash_cmd

        mov     r0, #0xA0               @ program two bytes in two sectors
        bl      flash_cmd
        ldr     r1, =0x0E001234
        mov     r2, #0x5A
        strb    r2, [r1]
        mov     r0, #0xA0
        bl      flash_cmd
        ldr     r1, =0x0E002000
        mov     r2, #0x11
        strb    r2, [r1]
        ldr     r1, =0x0E001234
        ldrb    r2, [r1]
        strb    r2, [r8, #2]

        mov     r0, #0x80               @ sector erase of 0x1000-0x1FFF
        bl      flash_cmd
        ldr     r1, =0x0E005555
        ldr     r2, =0x0E002AAA
        mov     r3, #0xAA
        strb    r3, [r1]
        mov     r3, #0x55
        strb    r3, [r2]
        ldr     r1, =0x0E001000
        mov     r3, #0x30
        strb    r3, [r1]
        ldr     r1, =0x0E001234
        ldrb    r2, [r1]                @ the done poll
        strb    r2, [r8, #3]
        ldrb    r2, [r1]
        strb    r2, [r8, #4]
        ldr     r1, =0x0E002000
        ldrb    r2, [r1]
        strb    r2, [r8, #5]

        mov     r0, #0xB0               @ bank 1 (refused by a 64 KB chip)
        bl      flash_cmd
        ldr     r1, =0x0E000000
        mov     r2, #1
        strb    r2, [r1]
        mov     r0, #0xA0
        bl      flash_cmd
        ldr     r1, =0x0E000010
        mov     r2, #0x22
        strb    r2, [r1]
        ldrb    r2, [r1]
        strb    r2, [r8, #9]
        mov     r0, #0xB0               @ bank 0 again
        bl      flash_cmd
        ldr     r1, =0x0E000000
        mov     r2, #0
        strb    r2, [r1]
        ldr     r1, =0x0E000010
        ldrb    r2, [r1]
        strb    r2, [r8, #6]

        mov     r0, #0x80               @ chip erase
        bl      flash_cmd
        mov     r0, #0x10
        bl      flash_cmd
        ldr     r1, =0x0E002000
        ldrb    r2, [r1]
        strb    r2, [r8, #7]
        ldrb    r2, [r1]
        strb    r2, [r8, #8]
        .word   0xE1200070              @ breakpoint trap

@ r0 = the command byte after the unlock pair.
flash_cmd:
        ldr     r1, =0x0E005555
        ldr     r2, =0x0E002AAA
        mov     r3, #0xAA
        strb    r3, [r1]
        mov     r3, #0x55
        strb    r3, [r2]
        strb    r0, [r1]
        bx      lr

@ Writes the r2 low bits of r1 at r0, most significant first, one halfword per bit.
put_bits:
        subs    r2, r2, #1
        bxmi    lr
        mov     r3, r1, lsr r2
        and     r3, r3, #1
        strh    r3, [r0], #2
        b       put_bits

@ DMA3 of r2 halfwords from r0 to r1, started at once.
dma3:
        ldr     r3, =0x040000D4
        str     r0, [r3]
        str     r1, [r3, #4]
        strh    r2, [r3, #8]
        mov     r2, #0x8000
        strh    r2, [r3, #10]
        bx      lr

@ Write request: r4 = block address, r5 = address width, r6 = the 8 data bytes.
eeprom_write:
        stmfd   sp!, {r7, lr}
        ldr     r0, =0x02000000
        mov     r1, #2                  @ 1, 0: write
        mov     r2, #2
        bl      put_bits
        mov     r1, r4
        mov     r2, r5
        bl      put_bits
        mov     r7, #0
1:      ldrb    r1, [r6, r7]
        mov     r2, #8
        bl      put_bits
        add     r7, r7, #1
        cmp     r7, #8
        blt     1b
        mov     r1, #0                  @ stop bit
        mov     r2, #1
        bl      put_bits
        ldr     r0, =0x02000000
        ldr     r1, =0x0D000000
        add     r2, r5, #67             @ 2 + width + 64 + 1 units
        bl      dma3
        ldmfd   sp!, {r7, lr}
        bx      lr

@ Read request for r4 at width r5, then 68 bits back into r6.
eeprom_read:
        stmfd   sp!, {lr}
        ldr     r0, =0x02000000
        mov     r1, #3                  @ 1, 1: read
        mov     r2, #2
        bl      put_bits
        mov     r1, r4
        mov     r2, r5
        bl      put_bits
        mov     r1, #0
        mov     r2, #1
        bl      put_bits
        ldr     r0, =0x02000000
        ldr     r1, =0x0D000000
        add     r2, r5, #3              @ 2 + width + 1 units
        bl      dma3
        ldr     r0, =0x0D000000
        mov     r1, r6
        mov     r2, #68
        bl      dma3
        ldmfd   sp!, {lr}
        bx      lr

pattern1:
        .byte   0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF
pattern2:
        .byte   0xF0, 0x0F, 0xA5, 0x5A, 0x3C, 0xC3, 0x96, 0x69
        .ltorg
