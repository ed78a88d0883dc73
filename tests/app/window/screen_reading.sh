# Reading the screen of the window tests' X server; sourced by the test scripts.

# "x,y: (r,g,b) ..." lines of a txt: picture as "x y r g b".
pixels() { sed -n 's/^\([0-9]*\),\([0-9]*\): (\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3 \4 \5/p'; }
# The frame-counter program shows its frame count as the colour of pixel (0, 0) on a blue
# screen; the game's top row is the first of column 20 in its blue. -1 when it is not shown.
counter() {
  import -window root -crop 480x400+0+0 "$1"
  local y rgb
  y=$(convert "$1" -crop 1x400+20+0 -depth 8 txt: | pixels |
    awk '$3 < 40 && $4 < 40 && $5 > 200 { print $2; exit }')
  [ -n "$y" ] || { echo -1; return; }
  rgb=$(convert "$1" -crop 1x1+0+"$y" -depth 8 txt: | pixels | awk '{ print $3, $4, $5 }')
  set -- $rgb
  echo $(( ($1 >> 3) | ($2 >> 3) << 5 | ($3 >> 3) << 10 ))
}
# Frames the counter moved on in $1 seconds (the count wraps at 32768).
frames_in() {
  local a b
  a=$(counter a.png); sleep "$1"; b=$(counter b.png)
  [ "$a" -ge 0 ] && [ "$b" -ge 0 ] || { echo -1; return; }
  echo $(( (b - a + 32768) % 32768 ))
}
# A screenshot kept when ZUB_WINDOW_SHOTS names a folder.
shot() { [ -n "${ZUB_WINDOW_SHOTS:-}" ] && import -window root "$ZUB_WINDOW_SHOTS/$1.png"; true; }
