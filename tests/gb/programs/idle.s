; Spins with the LCD on, for the frame timing tests.
        .include "gb_common.inc"
        .area CODE (ABS)
        ENTRY
start:
        di
idle:
        jr idle
