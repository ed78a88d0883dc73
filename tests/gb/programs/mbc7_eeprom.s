; Drives the MBC7's serial EEPROM and tilt sensor from the processor, as a game does.
; The test sets the cartridge type to 0x22 and reads the results from 0xC000:
;   checkpoint 1: write all 0xA55A (busy bit at C000), word 0xFF read back at C001-C002
;   checkpoint 2: word 0x12 written with 0x1234 (busy bit C003), read back at C004-C005
;   checkpoint 3: erase all, word 0x12 at C006-C007; with writing disabled a write of 0
;                 to word 3 does not land: C008-C009
;   checkpoint 4: tilt bytes 0xA020, 0xA030, 0xA040, 0xA050 and 0xA0F0 at C00A-C00E
        .include "gb_common.inc"
        EEPROM = 0xA080
        .area CODE (ABS)
        ENTRY
start:
        di
        ld sp, #0xDFF0
        xor a
        ld (0x4000), a
        call cs_restart
        ld de, #0x9800          ; 1 00 11xxxxxx: enable writing
        ld b, #11
        call send_bits
        call cs_restart
        ld de, #0x8800          ; 1 00 01xxxxxx: write all
        ld b, #11
        call send_bits
        ld de, #0xA55A
        ld b, #16
        call send_bits
        call cs_restart
        ld a, (EEPROM)
        ld (0xC000), a
        ld de, #0xDFE0          ; 1 10 0xFF: read word 0xFF
        call read_command
        ld hl, #0xC001
        call store_bc
        CHECKPOINT

        call cs_restart
        ld de, #0xA240          ; 1 01 0x12: write word 0x12
        ld b, #11
        call send_bits
        ld de, #0x1234
        ld b, #16
        call send_bits
        call cs_restart
        ld a, (EEPROM)
        ld (0xC003), a
        ld de, #0xC240          ; read word 0x12
        call read_command
        ld hl, #0xC004
        call store_bc
        CHECKPOINT

        call cs_restart
        ld de, #0x9000          ; 1 00 10xxxxxx: erase all (16 padding bits of 0)
        ld b, #11
        call send_bits
        ld de, #0x0000
        ld b, #16
        call send_bits
        call cs_restart
        ld de, #0xC240
        call read_command
        ld hl, #0xC006
        call store_bc
        call cs_restart
        ld de, #0x8000          ; 1 00 00xxxxxx: disable writing
        ld b, #11
        call send_bits
        call cs_restart
        ld de, #0xA060          ; 1 01 0x03: write word 3
        ld b, #11
        call send_bits
        ld de, #0x0000
        ld b, #16
        call send_bits
        call cs_restart
        ld de, #0xC060          ; read word 3
        call read_command
        ld hl, #0xC008
        call store_bc
        CHECKPOINT

        ld a, (0xA020)
        ld (0xC00A), a
        ld a, (0xA030)
        ld (0xC00B), a
        ld a, (0xA040)
        ld (0xC00C), a
        ld a, (0xA050)
        ld (0xC00D), a
        ld a, (0xA0F0)
        ld (0xC00E), a
        CHECKPOINT
1$:     jr 1$

; Chip select low, then high: the rising edge ends a write and arms the next start bit.
cs_restart:
        ld hl, #EEPROM
        xor a
        ld (hl), a
        ld a, #0x80
        ld (hl), a
        ret

; Clocks the top B bits of DE into the chip, most significant first.
send_bits:
        ld hl, #EEPROM
1$:     xor a
        sla e
        rl d
        jr nc, 2$
        ld a, #0x02
2$:     or #0x80
        ld (hl), a
        or #0x40
        ld (hl), a
        dec b
        jr nz, 1$
        ret

; Sends the 11-bit read command in DE and its dummy bit, then takes the word into BC from
; the data bit after each of 16 falling clock edges.
read_command:
        call cs_restart
        ld b, #11
        call send_bits
        ld de, #0x0000
        ld b, #1
        call send_bits
        ld hl, #EEPROM
        ld bc, #0x0000
        ld d, #16
3$:     ld a, #0x80
        ld (hl), a
        ld a, (hl)
        rra
        rl c
        rl b
        ld a, #0xC0
        ld (hl), a
        dec d
        jr nz, 3$
        ret

; Stores B then C at HL.
store_bc:
        ld (hl), b
        inc hl
        ld (hl), c
        ret
