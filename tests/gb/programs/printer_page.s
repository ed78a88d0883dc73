; Prints one page on the Game Boy Printer: an initialise packet, nine data packets of 640
; bytes (the fifth run-length coded, the others raw) and a print packet, each followed by
; the two bytes that fetch the printer's answers, which go to 0xC000 + 2 x packet.
; Raw packet p carries byte i = i.low XOR i.high XOR (p x 0x11). Ends at a checkpoint.
        .include "gb_common.inc"
        PACKET = 0xC080
        RLE_LENGTH = 37
        .area CODE (ABS)
        ENTRY
start:
        di
        ld sp, #0xDFF0
        ld hl, #init_header
        call header
        ld hl, #0xC000
        call trailer
        xor a
        ld (PACKET), a
next_packet:
        ld a, (PACKET)
        cp #4
        jr z, rle_packet
        ld hl, #raw_header
        call header
        ld de, #0x0000
1$:     ld a, (PACKET)
        ld h, a
        swap a
        or h
        xor e
        xor d
        call send_sum
        inc de
        ld a, d
        cp #0x02
        jr nz, 1$
        ld a, e
        cp #0x80
        jr nz, 1$
        jr packet_done
rle_packet:
        ld hl, #rle_header
        call header
        ld hl, #rle_data
        ld e, #RLE_LENGTH
2$:     ld a, (hl+)
        call send_sum
        dec e
        jr nz, 2$
packet_done:
        ld a, (PACKET)
        inc a
        add a, a
        ld l, a
        ld h, #0xC0
        call trailer
        ld a, (PACKET)
        inc a
        ld (PACKET), a
        cp #9
        jr nz, next_packet

        ld hl, #print_header
        call header
        ld e, #4
3$:     ld a, (hl+)
        call send_sum
        dec e
        jr nz, 3$
        ld hl, #0xC014
        call trailer
        CHECKPOINT
4$:     jr 4$

; Sends A over the link cable with the internal clock; A = the byte that came back.
send:
        ldh (SB), a
        ld a, #0x81
        ldh (SC), a
1$:     ldh a, (SC)
        bit 7, a
        jr nz, 1$
        ldh a, (SB)
        ret

; Adds A to the checksum in BC, then sends it.
send_sum:
        push af
        add a, c
        ld c, a
        jr nc, 1$
        inc b
1$:     pop af
        jr send

; The magic bytes, then the four header bytes at HL (summed into BC from 0).
header:
        ld a, #0x88
        call send
        ld a, #0x33
        call send
        ld bc, #0x0000
        ld e, #4
1$:     ld a, (hl+)
        call send_sum
        dec e
        jr nz, 1$
        ret

; The checksum in BC, then two bytes whose answers are kept at HL and HL + 1.
trailer:
        ld a, c
        call send
        ld a, b
        call send
        xor a
        call send
        ld (hl+), a
        xor a
        call send
        ld (hl), a
        ret

init_header:
        .db 0x01, 0x00, 0x00, 0x00
raw_header:
        .db 0x04, 0x00, 0x80, 0x02
rle_header:
        .db 0x04, 0x01, RLE_LENGTH, 0x00
print_header:
        .db 0x02, 0x00, 0x04, 0x00, 0x01, 0x13, 0xE4, 0x40
; 129 x 0xFF, 4 literals, 100 x 0x55, 129 x 0x00, 8 literals, 129 x 0xAA, 129 x 0x3C,
; 12 literals: 640 bytes.
rle_data:
        .db 0xFF, 0xFF
        .db 0x03, 0x11, 0x22, 0x33, 0x44
        .db 0xE2, 0x55
        .db 0xFF, 0x00
        .db 0x07, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08
        .db 0xFF, 0xAA
        .db 0xFF, 0x3C
        .db 0x0B, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB
