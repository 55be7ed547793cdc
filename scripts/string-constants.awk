# Prints each string constant of a C++ header (constexpr const char* NAME =
# "..." ...;), its adjacent literals joined, one a line. Fails on a string
# literal that is no constant's whole value, and on an escape, which it does
# not decode.
# Usage: awk -f scripts/string-constants.awk HEADER
{ source = source $0 "\n" }
END {
    n = 0
    i = 1
    size = length(source)
    line_start = 1
    while (i <= size) {
        c = substr(source, i, 1)
        if (c == "\n") { line_start = 1; i++; continue }
        if (c == " " || c == "\t") { i++; continue }
        if (line_start && c == "#") { i = index_from(source, "\n", i); continue }
        line_start = 0
        if (substr(source, i, 2) == "//") { i = index_from(source, "\n", i); continue }
        if (substr(source, i, 2) == "/*") {
            end = index(substr(source, i + 2), "*/")
            if (end == 0) failure("an unended comment")
            i += end + 3
            continue
        }
        if (c == "\"") {
            j = i + 1
            while (j <= size && substr(source, j, 1) != "\"") {
                d = substr(source, j, 1)
                if (d == "\\") failure("an escape in a string literal")
                if (d == "\n") failure("an unended string literal")
                j++
            }
            if (j > size) failure("an unended string literal")
            token[++n] = "\"" substr(source, i + 1, j - i - 1)
            i = j + 1
            continue
        }
        if (c ~ /[A-Za-z_]/) {
            j = i
            while (j <= size && substr(source, j, 1) ~ /[A-Za-z0-9_]/) j++
            token[++n] = substr(source, i, j - i)
            i = j
            continue
        }
        token[++n] = c
        i++
    }
    for (t = 1; t <= n; t++) {
        if (token[t] == "constexpr" && token[t + 1] == "const" && token[t + 2] == "char" &&
            token[t + 3] == "*" && token[t + 5] == "=") {
            t += 6
            text = ""
            literals = 0
            while (t <= n && substr(token[t], 1, 1) == "\"") {
                text = text substr(token[t], 2)
                used[t] = 1
                literals++
                t++
            }
            if (literals == 0 || token[t] != ";")
                failure("the constant " token[t - literals - 2] " is not string literals alone")
            print text
        }
    }
    for (t = 1; t <= n; t++) {
        if (substr(token[t], 1, 1) == "\"" && !used[t])
            failure("a string literal outside a constant: \"" substr(token[t], 2) "\"")
    }
}
function index_from(text, what, from,    at) {
    at = index(substr(text, from), what)
    return at == 0 ? length(text) + 1 : from + at - 1
}
function failure(why) {
    print FILENAME ": " why > "/dev/stderr"
    exit 1
}
