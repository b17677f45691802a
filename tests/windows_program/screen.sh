# Reading and driving the screen of a program under Xvfb as a user would: screenshots, text found by
# OCR (tesseract) with its position, clicks and typing (xdotool). Sourced by the Windows program's test.
#
# SHOTS must name a folder for the screenshots.

# Takes a screenshot of the whole screen; prints its path.
screen_shot() {
    local path
    path=$SHOTS/$(date +%H%M%S%N | cut -c1-9)-$1.png
    import -window root "$path"
    echo "$path"
}

# Reads the words of a screenshot with their boxes, as "left top width height word" lines, in screen
# pixels. The picture is read at twice its size, which OCR reads better, once as it is and once with
# grey made black. Light text on dark areas (buttons, bars) is read area by area: each dark area is
# cut out and read in negative.
screen_words() {
    local picture=$1 gray
    gray=${picture%.png}-gray.png
    convert "$picture" -colorspace Gray "$gray"
    read_words "$gray" 0 0
    # Grey captions read better once made black.
    convert "$gray" -threshold 80% "$gray-strong.png"
    read_words "$gray-strong.png" 0 0
    convert "$gray" -threshold 50% -define connected-components:verbose=true \
        -define connected-components:area-threshold=1500 -connected-components 8 null: 2>/dev/null |
        awk '$NF == "gray(0)" { split($2, box, /[x+]/); if (box[1] < 1400 && box[2] > 20) print box[1], box[2], box[3], box[4] }' |
        while read -r width height left top; do
            convert "$gray" -crop "${width}x${height}+${left}+${top}" +repage -negate "$gray-area.png"
            read_words "$gray-area.png" "$left" "$top"
        done
    rm -f "$gray" "$gray-strong.png" "$gray-area.png"
}

# The words of one picture, placed at (left, top) on the screen.
read_words() {
    local picture=$1 left=$2 top=$3
    convert "$picture" -resize 200% "$picture-x2.png"
    tesseract "$picture-x2.png" - --psm 11 tsv 2>/dev/null |
        awk -F'\t' -v left="$left" -v top="$top" 'NR > 1 && $12 != "" && $11 > 30 {
            print left + int($7 / 2), top + int($8 / 2), int($9 / 2), int($10 / 2), $12 }'
    rm -f "$picture-x2.png"
}

# The centre "x y" of the first word of the screenshot that matches the pattern (an extended regular
# expression, matched against whole words); nothing when there is none.
word_centre() {
    local picture=$1 pattern=$2
    screen_words "$picture" | awk -v pattern="^($pattern)$" '$5 ~ pattern { print int($1 + $3 / 2), int($2 + $4 / 2); exit }'
}

# Waits up to `seconds` for a word matching the pattern; prints its centre. Fails with the last
# screenshot's path and its words when it never shows.
wait_for_word() {
    local name=$1 pattern=$2 seconds=${3:-60} picture centre deadline
    deadline=$(($(date +%s) + seconds))
    while :; do
        picture=$(screen_shot "$name")
        centre=$(word_centre "$picture" "$pattern")
        if [ -n "$centre" ]; then
            echo "$centre"
            return 0
        fi
        if [ "$(date +%s)" -ge "$deadline" ]; then
            echo "no word matching '$pattern' on $picture; words read:" >&2
            screen_words "$picture" | awk '{ printf "%s ", $5 } END { print "" }' >&2
            return 1
        fi
        rm -f "$picture"
        sleep 1
    done
}

# Clicks at "x y".
click_at() {
    xdotool mousemove --sync $1 $2 click 1
}

# Waits for a word, then clicks it.
click_word() {
    local centre
    centre=$(wait_for_word "$@") || return 1
    click_at $centre
}

# Types text into whatever has the keyboard focus.
type_text() {
    xdotool type --delay 60 -- "$1"
}
