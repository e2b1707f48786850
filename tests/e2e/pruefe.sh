# Sourced by the command-line tests: runs a command and checks its exit code
# and that its output holds a text; a failure sets fehler=1.
pruefe() { # name, expected exit code, expected text, command...
    local name="$1" code="$2" text="$3"
    shift 3
    local out rc
    out=$("$@" 2>&1)
    rc=$?
    if [ "$rc" -ne "$code" ] || ! grep -qF -- "$text" <<<"$out"; then
        echo "FAIL $name: exit $rc, output: $out"
        fehler=1
    else
        echo "ok   $name"
    fi
}
