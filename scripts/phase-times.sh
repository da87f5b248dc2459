# Sourced by test.sh and .ci/run: `phase NAME` prints, on standard error, the
# time since the previous phase ended (or since this file was sourced) and the
# processor time (user and system) its commands used; `phase_total` prints
# both for the whole script.
#   phase check build: 1500 s (25:00), processor 2950 s
# The processor time counts the commands the script has waited for (a build,
# a test run, with everything they ran), so a phase shows it once it ends.
__phase_file="$(mktemp)"
trap 'rm -f "$__phase_file"' EXIT
# The processor seconds of the finished commands so far, into __phase_cpu
# (`times` run in this shell: a subshell would count its own children only).
__phase_read_cpu() {
    times > "$__phase_file"
    __phase_cpu=$(awk 'NR == 2 {
        total = 0
        for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); total += t[1] * 60 + t[2] }
        printf "%d\n", total + 0.5
    }' "$__phase_file")
}
__phase_print() {
    printf 'phase %s: %d s (%d:%02d), processor %d s\n' "$1" "$2" $(($2 / 60)) $(($2 % 60)) "$3" >&2
}
__phase_read_cpu
__phase_start=$SECONDS
__phase_start_cpu=$__phase_cpu
__phase_run_start=$SECONDS
__phase_run_cpu=$__phase_cpu
phase() {
    __phase_read_cpu
    __phase_print "$1" $((SECONDS - __phase_start)) $((__phase_cpu - __phase_start_cpu))
    __phase_start=$SECONDS
    __phase_start_cpu=$__phase_cpu
}
phase_total() {
    __phase_read_cpu
    __phase_print "whole run" $((SECONDS - __phase_run_start)) $((__phase_cpu - __phase_run_cpu))
}
