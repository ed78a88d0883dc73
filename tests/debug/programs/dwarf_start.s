@ The start-up code of the C fixture: enters Thumb state and calls main.
        .arm
        .text
        .global _start
_start:
        ldr     r0, =thumb_start
        bx      r0
        .pool

        .thumb
        .syntax unified
        .thumb_func
thumb_start:
        bl      main
        b       thumb_start
