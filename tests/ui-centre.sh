# shellcheck shell=bash
# Sourced by the scripts that click the windows' controls: centre FORM WIDGET prints the
# client-area centre of a widget in windows/FORM.ui ("x y"), as the layout places it.
ui_folder=$(cd "$(dirname "${BASH_SOURCE[0]}")/../windows" && pwd)
centre() {
    awk -v name="$2" '
        $0 ~ "name=\"" name "\"" {found = 1}
        found && /<x>/ {gsub(/[^0-9]/, ""); x = $0}
        found && /<y>/ {gsub(/[^0-9]/, ""); y = $0}
        found && /<width>/ {gsub(/[^0-9]/, ""); w = $0}
        found && /<height>/ {gsub(/[^0-9]/, ""); print int(x + w / 2), int(y + $0 / 2); exit}
    ' "$ui_folder/$1.ui"
}
