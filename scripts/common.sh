# Shared by the check scripts: how a check reports a tool it cannot find.
# Locally a missing tool skips the check, saying so; with TXTCEL_NO_SKIP set
# (as CI sets it) it fails, so that no check is left out unnoticed.

# Prints the message and ends the script: status 0 when skipping, 1 when
# TXTCEL_NO_SKIP is set.
skip_check() {
    if [[ -n "${TXTCEL_NO_SKIP:-}" ]]; then
        echo "FAILED: $1 (TXTCEL_NO_SKIP is set)" >&2
        exit 1
    fi
    echo "SKIPPED: $1"
    exit 0
}

# Ends the script through skip_check unless every named program is on PATH.
need_programs() {
    local program
    for program in "$@"; do
        command -v "$program" >/dev/null || skip_check "$program is not installed"
    done
}

# Prints the message to standard error and ends the script with status 1.
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# Returns 0 when the program is on PATH. Otherwise says that the part of
# the check that needs it is skipped and returns 1, or fails when
# TXTCEL_NO_SKIP is set.
have_program() {
    command -v "$1" >/dev/null && return 0
    [[ -z "${TXTCEL_NO_SKIP:-}" ]] || fail "$1 is not installed (TXTCEL_NO_SKIP is set)"
    echo "SKIPPED: $2 ($1 is not installed)"
    return 1
}
