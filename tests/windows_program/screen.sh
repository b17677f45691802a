# Reading and driving the screen of a program under Xvfb as a user would: screenshots, text found by
# OCR (tesseract) with its position, clicks and typing (xdotool). Sourced by the Windows program's test.
#
# SHOTS must name a folder for the screenshots.

shot_count=0

# Takes a screenshot of the whole screen; prints its path.
screen_shot() {
    shot_count=$((shot_count + 1))
    local path=$SHOTS/$(printf '%02d' "$shot_count")-$1.png
    import -window root "$path"
    echo "$path"
}

# Reads the words of a screenshot with their boxes, as "left top width height word" lines, in screen
# pixels (the picture is read at twice its size, which OCR reads better).
screen_words() {
    local picture=$1 big
    big=${picture%.png}-x2.png
    convert "$picture" -resize 200% -colorspace Gray "$big"
    tesseract "$big" - --psm 11 tsv 2>/dev/null |
        awk -F'\t' 'NR > 1 && $12 != "" && $11 > 30 { print int($7 / 2), int($8 / 2), int($9 / 2), int($10 / 2), $12 }'
    rm -f "$big"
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
        shot_count=$((shot_count - 1))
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
