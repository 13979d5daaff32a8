#!/bin/bash
# scripts/fleet stopped mid-run by a signal (SIGTERM: what an operator's
# kill or a supervisor sends; SIGHUP: a closed terminal) must leave nothing
# of its own behind: no daemon, no journald namespace's configuration,
# journal folder or runtime folder, no mount.  Killed outright (SIGKILL:
# what CTest's TIMEOUT sends), it cannot; the next run removes what it
# left before it begins (here scripts/fleet --clean, which only does that).  Each signal lands while the
# run's journald, uploaders, stunnel and journal-remote are all up, a
# small journal folder mounted.  The daemons are told as the run's by a
# mark in their environment, which only this test sets.
#   stopped_run.sh FLEET BUILD
fleet=$1 build=$2
[ "$(id -u)" -eq 0 ] || { echo "SKIPPED: journald namespaces and mounts need root"; exit 77; }
left=0
for sig in TERM HUP KILL; do
  mark=stopped$$x$RANDOM
  env FLEET_TEST_MARK=$mark "$fleet" --path journal --fault fill --machines 2 --seconds 20 --jobs 1 \
      --build "$build" >/dev/null 2>"${TMPDIR:-/tmp}/stopped-run.$$" &
  pid=$!
  sleep 9
  if ! kill -0 $pid 2>/dev/null; then
    wait $pid; rc=$?
    cat "${TMPDIR:-/tmp}/stopped-run.$$"; rm -f "${TMPDIR:-/tmp}/stopped-run.$$"
    [ $rc -eq 77 ] && exit 77
    echo "scripts/fleet ended (status $rc) before the signal"; exit 1
  fi
  kill -s $sig $pid
  for _ in $(seq 90); do kill -0 $pid 2>/dev/null || break; sleep 1; done
  if kill -0 $pid 2>/dev/null; then
    echo "SIG$sig: scripts/fleet still running 90 s after it"; kill -KILL $pid; left=1
  fi
  wait $pid
  rm -f "${TMPDIR:-/tmp}/stopped-run.$$"
  [ $sig = KILL ] && "$fleet" --clean --build "$build"
  sleep 1
  for e in /proc/[0-9]*/environ; do
    grep -qa "FLEET_TEST_MARK=$mark" "$e" 2>/dev/null || continue
    p=${e#/proc/}; p=${p%/environ}
    echo "SIG$sig: left running: pid $p $(tr '\0' ' ' <"/proc/$p/cmdline" | cut -c1-120)"
    kill -KILL "$p"; left=1
  done
  for f in /etc/systemd/journald@vantorfleet-$pid-*.conf /var/log/journal/*.vantorfleet-$pid-* \
           /run/systemd/journal.vantorfleet-$pid-*; do
    [ -e "$f" ] && { echo "SIG$sig: left: $f"; left=1; }
  done
  if grep -q "vantorfleet-$pid-" /proc/mounts; then
    grep "vantorfleet-$pid-" /proc/mounts | sed "s/^/SIG$sig: left mounted: /"; left=1
  fi
done
exit $left
