; Super Game Boy colouring and border: freezes the screen, sets palettes 0 and 1, colours
; the top-left 10 x 9 cells with palette 1, sends the lower and upper border tiles and the
; border map with its palettes, then shows a background of solid colour-3 tiles.
; Border map rows: 0 tile 1 (colour 1, palette 4), 1 tile 129 (colour 3, palette 5),
; 2-4 tile 2 (a single colour-2 pixel at the top left) plain, flipped across and flipped
; down; the other rows tile 0, through which the game picture shows.
        .include "gb_common.inc"
        BGP_REG = 0x47
        .area CODE (ABS)
        ENTRY
start:
        di
        ld sp, #0xFFFE
wait_vblank:
        ldh a, (LY)
        cp #144
        jr c, wait_vblank
        ld a, #0x10             ; LCD off, tile data at 0x8000, map at 0x9800
        ldh (LCDC), a
        ld hl, #mask_freeze
        call send_packet
        ld hl, #pal01
        call send_packet
        ld hl, #attr_blk
        call send_packet
        call number_map

        ; lower tiles: tile 1 solid colour 1, tile 2 a colour-2 pixel at the top left
        call clear_tiles
        ld hl, #0x8020
        ld b, #8
tile1:
        ld a, #0xFF
        ld (hl+), a
        xor a
        ld (hl+), a
        dec b
        jr nz, tile1
        ld a, #0x80
        ld (0x8041), a
        ld hl, #chr_lower
        call send_packet

        ; upper tiles: tile 129 solid colour 3 (planes 0 and 1)
        call clear_tiles
        ld hl, #0x8020
        ld b, #16
tile129:
        ld a, #0xFF
        ld (hl+), a
        dec b
        jr nz, tile129
        ld hl, #chr_upper
        call send_packet

        ; the map's first five rows, then the palettes at 0x8800
        call clear_tiles
        ld hl, #0x8000
        ld de, #border_rows
        ld c, #5
map_row:
        ld a, (de)
        inc de
        ld b, a
        ld a, (de)
        inc de
        push de
        ld e, a
        ld d, #32
map_entry:
        ld a, b
        ld (hl+), a
        ld a, e
        ld (hl+), a
        dec d
        jr nz, map_entry
        pop de
        dec c
        jr nz, map_row
        ld hl, #0x8802          ; palette 4 colour 1 magenta, colour 2 yellow
        ld a, #0x1F
        ld (hl+), a
        ld a, #0x7C
        ld (hl+), a
        ld a, #0xFF
        ld (hl+), a
        ld a, #0x03
        ld (hl), a
        ld hl, #0x8826          ; palette 5 colour 3 blue
        xor a
        ld (hl+), a
        ld a, #0x7C
        ld (hl), a
        ld hl, #pct_trn
        call send_packet

        ; the game picture: every map entry tile 0, solid colour 3
        call clear_tiles
        ld hl, #0x8000
        ld b, #16
game_tile:
        ld a, #0xFF
        ld (hl+), a
        dec b
        jr nz, game_tile
        ld hl, #0x9800
        ld bc, #0x0400
clear_map:
        xor a
        ld (hl+), a
        dec bc
        ld a, b
        or c
        jr nz, clear_map
        ld a, #0xE4
        ldh (BGP_REG), a
        ld hl, #mask_cancel
        call send_packet
        ld a, #0x91
        ldh (LCDC), a
idle:
        jr idle

; Sends the 16-byte packet at HL: a reset pulse, 128 bits least significant first (P15
; low for a 1, P14 low for a 0, both released after each), then a 0 as the stop bit.
send_packet:
        xor a
        ldh (P1), a
        ld a, #0x30
        ldh (P1), a
        ld b, #16
packet_byte:
        ld a, (hl+)
        ld d, a
        ld e, #8
packet_bit:
        srl d
        ld a, #0x10
        jr c, packet_one
        ld a, #0x20
packet_one:
        ldh (P1), a
        ld a, #0x30
        ldh (P1), a
        dec e
        jr nz, packet_bit
        dec b
        jr nz, packet_byte
        ld a, #0x20
        ldh (P1), a
        ld a, #0x30
        ldh (P1), a
        ret

; Background map rows 0-12, columns 0-19 numbered 0, 1, 2 ...: the transfer then copies
; 0x8000-0x8FFF in order.
number_map:
        ld hl, #0x9800
        ld e, #0
        ld c, #13
number_row:
        ld b, #20
number_entry:
        ld a, e
        ld (hl+), a
        inc e
        dec b
        jr nz, number_entry
        ld a, l
        add a, #12
        ld l, a
        ld a, h
        adc a, #0
        ld h, a
        dec c
        jr nz, number_row
        ret

clear_tiles:
        ld hl, #0x8000
        ld bc, #0x1000
clear_tile_byte:
        xor a
        ld (hl+), a
        dec bc
        ld a, b
        or c
        jr nz, clear_tile_byte
        ret

border_rows:
        .db 1, 0x00, 129, 0x04, 2, 0x00, 2, 0x40, 2, 0x80

mask_freeze:
        .db 0xB9, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
mask_cancel:
        .db 0xB9, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
; colour 0 white; palette 0: 0x0010, 0x0200, red; palette 1: 0x4000, 0x0210, green
pal01:
        .db 0x01, 0xFF, 0x7F, 0x10, 0x00, 0x00, 0x02, 0x1F, 0x00
        .db 0x00, 0x40, 0x10, 0x02, 0xE0, 0x03, 0x00
; one block, control 1 (inside and edge), palette 1, cells 0-9 across and 0-8 down
attr_blk:
        .db 0x21, 0x01, 0x01, 0x01, 0, 0, 9, 8, 0, 0, 0, 0, 0, 0, 0, 0
chr_lower:
        .db 0x99, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
chr_upper:
        .db 0x99, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
pct_trn:
        .db 0xA1, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
