# Sourced by the scripts: zv_stage <name> <command ...> runs the command and then prints its wall time and
# the processor time of everything it ran (the children's user and system time, from the shell's own
# `times`, which must run in this shell: a subshell starts with no children's times).
# The command's exit status is returned.

# Prints the children's user and system seconds of the shell as "<user> <system>" into the file given.
zv_children_cpu() {
  times >"$1.times"
  # Two lines, the shell's own times and then its children's: "0m1.234s 0m0.567s".
  sed -n 2p "$1.times" | awk '{
    for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); v[i] = p[1] * 60 + p[2] }
    printf "%.1f %.1f\n", v[1], v[2] }' >"$1"
  rm -f "$1.times"
}

zv_stage() {
  local name="$1" start before after file status=0
  shift
  file=$(mktemp)
  start=$(date +%s.%N)
  zv_children_cpu "$file"
  before=$(<"$file")
  "$@" || status=$?
  zv_children_cpu "$file"
  after=$(<"$file")
  rm -f "$file"
  awk -v n="$name" -v s="$start" -v e="$(date +%s.%N)" -v b="$before" -v a="$after" -v st="$status" 'BEGIN {
      split(b, x, " "); split(a, y, " "); u = y[1] - x[1]; k = y[2] - x[2];
      printf "stage %-14s %7.0f s wall %7.0f s processor (user %.0f, system %.0f)%s\n",
        n, e - s, u + k, u, k, (st == 0 ? "" : "  exit " st) }' >&2
  return "$status"
}
