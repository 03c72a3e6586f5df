# The monitoring engine tests' scratch folder $work, removed at exit together
# with the engine whose pid is in engine_pid, and small installations in it:
#   ok.ini     one file required, present: OK
#   bad.ini    two files required, missing: 2 problems
#   many.ini   300 files required, missing: more than a plugin output holds
#   pf/        the ProgramFiles folder; win/ a WinDir with an empty store;
#   stale/     a WinDir whose rules lock another computer left behind.
make_installations() {
  local d=$1 i
  mkdir -p "$d/pf/data" "$d/win/QTMStore" "$d/stale/QTMStore"
  : >"$d/pf/data/present.dat"
  printf 'OTHER-PC' >"$d/stale/QTMStore/reportEvents.lck"
  printf '[1]\nName=Data file\nType=2\nPath=%%s\\data\\present.dat\n' >"$d/ok.ini"
  printf '[1]\nName=Data file\nType=2\nPath=%%s\\data\\missing.dat\n[2]\nName=Other file "B"\nType=2\nPath=%%s\\data\\other.dat\n' >"$d/bad.ini"
  for i in $(seq 1 300); do
    printf '[%d]\nName=Required data file number %03d\nType=2\nPath=%%s\\data\\missing%d.dat\n' "$i" "$i" "$i"
  done >"$d/many.ini"
}

# Stops the engine, if one runs, and waits for it.
end_engine() {
  if [ -n "$engine_pid" ]; then kill "$engine_pid" 2>/dev/null || true; wait "$engine_pid" 2>/dev/null || true; fi
  engine_pid=
}

work=$(mktemp -d)
engine_pid=
trap 'end_engine; rm -rf "$work"' EXIT
make_installations "$work"
