# Sourced by the window tests: helpers to find wine's windows on the X server in $DISPLAY,
# click into them and take pictures. The X server (with a window manager) must be there
# before the prefix's wineserver starts, and wine must draw the windows' frames itself
# (HKCU\Software\Wine\X11 Driver: Decorated=N), as scripts/test-windows.sh sets it up.
# Needs: xdotool, ImageMagick.
: "${DISPLAY:?an X server that wine draws on}"

# x_window TITLE [SECONDS]: the id of the visible window with exactly this title.
x_window() {
    local id
    for _ in $(seq $((${2:-30} * 10))); do
        for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
            echo "$id"
            return 0
        done
        sleep 0.1
    done
    return 1
}

# x_gone TITLE: waits up to 60 seconds for no visible window to have this title.
x_gone() {
    for _ in $(seq 600); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}

# Wine's frame around the client area: a 3-pixel border and a 19-pixel caption.
x_border=3
x_caption=19

# x_click WINDOW X Y: a left click at client coordinates (as the layout gives them).
x_click() {
    xdotool mousemove --window "$1" $(($2 + x_border)) $(($3 + x_border + x_caption)) click 1
}

# x_picture WINDOW FILE: the window with its frame. A window that goes away meanwhile (its
# program crashed) can leave import waiting for ever: it gets 30 seconds.
x_picture() {
    timeout 30 import -window "$1" "$2"
}

# x_painted WINDOW: waits up to 60 seconds for the window's client area to be drawn (the
# windows are white; an X window not drawn yet is black).
x_painted() {
    local mean
    for _ in $(seq 240); do
        mean=$(timeout 10 import -window "$1" -crop "+$x_border+$((x_border + x_caption))" +repage \
            -colorspace gray -format '%[fx:mean]' info: 2>/dev/null || echo 0)
        awk "BEGIN { exit !($mean > 0.5) }" && return 0
        sleep 0.25
    done
    return 1
}
