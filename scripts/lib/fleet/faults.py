"""The fault test of a fleet run: each path once for each fault, faults
injected as they come while the writers never pause, the central's files
then checked (fleet.central).  Which losses fail the test and which are
measured and said is decided here, by path and fault."""

import contextlib
import os
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

from fleet import central
from fleet.daemons import STOP, Run, Stopped, pause
from fleet.paths import PATHS, RECOMMENDED
from fleet.pki import Pki
from fleet.writers import Writers

OUTAGE_S = 3.0

# --- One run: a path, a fault ---------------------------------------------------

# Each fault: which daemon is killed, and when: "steady" at a random moment
# while the central is up; "outage" at a random moment while it is down
# (the machine's own daemons); "catch-up" at a random moment while the
# outage's backlog comes in (the central's own daemons).  "fill": the
# machine's spool or journal folder is a small file system, filled during
# the outage (fill-max-use: journald's SystemMaxUse, half that size, is
# reached first, on a file system four times as large).  "central-disk-full":
# the central's folder a 2 MiB file system that fills while the machines
# write, given room 3 s after they stop.  Every run has the outage, and
# strangers knocking.
FAULTS = {
    "journal": ["none", "kill-journald-steady", "kill-journald-outage", "kill-upload-steady",
                "kill-upload-outage", "kill-stunnel-steady", "kill-stunnel-catch-up",
                "kill-remote-steady", "kill-remote-catch-up", "fill", "fill-max-use", "central-disk-full"],
    "rsyslog": ["none", "kill-rsyslogd-steady", "kill-rsyslogd-outage", "kill-central-steady",
                "kill-central-catch-up", "fill"],
}


def one_run(args, path_class, fault):
    if STOP.is_set():
        raise Stopped("stopped before it began")
    with Run(args, path_class.name, fault) as run:
        pki = Pki(run.sub("pki"))
        fill = args.fill.get(path_class.name, path_class.fill) if fault.startswith("fill") else None
        path = path_class(run, pki, args.machines, fill, fault)
        path.start()
        run.supervisor.start()
        writers = Writers(run, args.post_record, args.machines, args.seconds, path.env)
        begin = time.monotonic()
        writers.start()
        stranger_tag = run.tag + "-stranger"
        tried = path.strangers(stranger_tag, 20)
        # The timeline, in seconds from the first write.
        t_down = args.seconds * 0.25
        t_up = t_down + OUTAGE_S
        plan = []
        if fault.startswith("kill-"):
            _, kind, when = fault.split("-", 2)
            window = {"steady": (0.1, t_down - 0.1), "outage": (t_down + 0.3, t_up - 0.3),
                      "catch-up": (t_up + 0.2, t_up + 1.5)}[when]
            for d in path.daemons(kind):
                plan.append((run.rng.uniform(*window), "kill", (d, window[1])))
        plan += [(t_down, "down", None), (t_up, "up", None)]
        plan.sort(key=lambda p: p[0])
        kills, operator, checks = 0, None, []
        if fault.startswith("fill"):
            # The operator's check every second, as a timer would run it.
            def check():
                while run.supervising and not STOP.is_set():
                    with contextlib.suppress(Exception):
                        checks.append(path.operator_sees())
                    STOP.wait(1)
            threading.Thread(target=check, daemon=True).start()
        for at, what, d in plan:
            pause(begin + at - time.monotonic())
            if what == "kill":
                # A daemon not running at that moment (an uploader ends
                # while the central is away, and is started again) is
                # killed at its next moment up, within the window.
                daemon, until = d
                landed = daemon.kill9()
                while not landed and time.monotonic() < begin + until:
                    pause(0.01)
                    landed = daemon.kill9()
                kills += landed
            elif what == "down":
                for c in path.central():
                    c.down = True
                    c.kill9()
            else:
                for c in reversed(path.central()):
                    c.resume()
        writers.join()
        written = time.monotonic() - begin
        if fault == "central-disk-full":
            pause(3)
            path.free_central()
        # Strangers again, with the central back after its outage.
        tried += path.strangers(stranger_tag + "-after", 20)
        # Until every record written is in, or nothing more comes for 20 s.
        last, still = -1, time.monotonic()
        while True:
            arrivals = path.arrivals()
            n = len({t for t, _ in arrivals if run.tag in t})
            if n >= writers.written or time.monotonic() - still > args.settle:
                break
            if n != last:
                last, still = n, time.monotonic()
            pause(0.5)
        figures = central.account(run.tag, writers.sent, arrivals, stranger_tag)
        # Where a lost record stopped: still in its machine's own journal
        # (the way on lost it), or never there (the machine's daemon did).
        figures["lost_at_home"] = path.at_home(run.tag, figures["lost_keys"]) if figures["lost"] else 0
        if fault.startswith("fill"):
            flagged = [c for c in checks if c]
            figures["check_most"] = max(checks, default=0)
            figures["words"], words = path.operator_words()
            operator = (f"{path.check_name}: flagged {len(flagged)} of {len(checks)} checks, at most "
                        f"{figures['check_most']}; {words}")
        figures.update(path=path.name, fault=fault, tried=tried, seconds=written,
                       kills=kills, planned=sum(1 for p in plan if p[1] == "kill"),
                       operator=operator)
        return figures



def test(args, checked):
    """One run for each fault of each path given, J at a time, a line each;
    the status is 1 on any fault found (see scripts/fleet)."""
    runs = [(name, f) for name in checked for f in (args.fault or FAULTS[name]) if f in FAULTS[name]]
    if os.geteuid() != 0 and any(f.startswith("fill") for _, f in runs):
        print("fleet: the faults fill: SKIPPED: a small file system for the spool needs root (mount)",
              file=sys.stderr)
        runs = [(name, f) for name, f in runs if not f.startswith("fill")]
    print(f"fleet: {args.machines} machines a run, writers for {args.seconds:g} s, central away "
          f"{OUTAGE_S:g} s from {args.seconds * 0.25:g} s, seed {args.seed}")
    print(f"{'path':8} {'fault':24} {'sent':>6} {'arrived':>7} {'lost':>5} {'doubled':>7} "
          f"{'by id':>5} {'strangers in':>12} {'kills':>7}")
    bad = []
    with ThreadPoolExecutor(args.jobs) as pool:
        futures = [(name, f, pool.submit(one_run, args, PATHS[name], f)) for name, f in runs]
        for name, f, fut in futures:
            try:
                r = fut.result()
            except KeyboardInterrupt as e:
                STOP.set()
                for _, _, other in futures:
                    other.cancel()
                print(f"fleet: stopped by {e.args[0] if e.args else 'SIGINT'}; the runs clean up",
                      file=sys.stderr, flush=True)
                pool.shutdown(wait=True)
                return 1
            except Exception as e:
                print(f"{name:8} {f:24} failed to run: {e}")
                bad.append(f"{name}/{f} did not run")
                continue
            print(f"{name:8} {f:24} {r['sent']:6} {r['arrived']:7} {r['lost']:5} {r['doubled']:7} "
                  f"{r['recognised']:5} {r['strangers']:5} of {r['tried']:4} {r['kills']:2} of {r['planned']}"
                  + (f"  (the operator sees: {r['operator']})" if r["operator"] is not None else ""),
                  flush=True)
            if r["lost"]:
                home = (f"; of the first {len(r['lost_keys'])}, {r['lost_at_home']} still in the "
                        "machine's journal" if r["lost_at_home"] is not None else "")
                print(f"fleet: {name}/{f}: {r['lost']} lost, e.g. {', '.join(r['lost_keys'][:5])}{home}",
                      file=sys.stderr)
            # journald killed outright loses the record it had read from
            # its socket and not yet written, at most one a kill; that
            # is counted and printed, and more than that fails.  The other
            # path's losses, and what a fill does not fit, are measured.
            allowed = r["kills"] if f.startswith("kill-journald") else 0
            if name != RECOMMENDED or f.startswith("fill"):
                allowed = None
            found = central.lost_fault(r, allowed)
            # A full journal folder must not be silent: the shipped
            # check counts at least the records removed unsent (its
            # entries are journald's own as well as the library's),
            # and a full file system shows in journald's log.
            if name == RECOMMENDED and f == "fill-max-use" and r["lost"] > r["check_most"]:
                found.append(f"{r['lost']} lost, vantor-upload-check said at most {r['check_most']}")
            if name == RECOMMENDED and f == "fill" and r["lost"] and not r["words"]:
                found.append(f"{r['lost']} lost, journald's log said nothing")
            if r["refused_arrived"]:
                print(f"fleet: {name}/{f}: {r['refused_arrived']} tries reported failed arrived anyway",
                      file=sys.stderr)
            found += central.arrival_faults(r)
            bad += [f"{name}/{f}: {what}" for what in found]
    for b in bad:
        print("fleet: " + b, file=sys.stderr)
    return 1 if bad else 0
