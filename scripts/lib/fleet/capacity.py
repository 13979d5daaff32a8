"""The fleet's benchmark: how many records a second reach the central, and
what CPU each part of the way takes meanwhile.  The same paths, daemons and
writers as the fault test, no fault but an outage for the backlog."""

import contextlib
import os
import resource
import time

from fleet.daemons import Run
from fleet.paths import PATHS
from fleet.pki import Pki
from fleet.writers import Writers


def cpu_seconds(daemons):
    """User and system time so far of these daemons' running processes."""
    hz = os.sysconf("SC_CLK_TCK")
    total = 0
    for d in daemons:
        with contextlib.suppress(OSError, AttributeError):
            with open(f"/proc/{d.proc.pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += (int(fields[11]) + int(fields[12])) / hz
    return total


def children_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def measure(args, paths):
    """Records a second into the central, two ways: the writers of every
    machine writing as fast as they can, spread over the CPUs (bound by
    whatever is slowest on the way); and the backlog of an outage coming
    in, the writers done (bound by the path and the central alone).  With
    each, the CPU the central's daemons, the machines' daemons and the
    writers took, in CPUs: one daemon near 1.0 is what bounds it."""
    print(f"fleet --bench: {args.machines} machines, writers for {args.seconds:g} s, {os.cpu_count()} CPUs")
    print(f"{'path':8} {'phase':9} {'arrived':>8} {'written':>8} {'seconds':>8} {'records/s':>10} "
          f"{'central CPUs':>12} {'busiest':>8} {'machines CPUs':>13} {'writers CPUs':>12}")
    for name in paths:
        with Run(args, name, "bench") as run:
            path = PATHS[name](run, Pki(run.sub("pki")), args.machines, None, "bench")
            path.start()
            run.supervisor.start()
            machine_daemons = [d for d in run.daemons if d.name.startswith("machine")]
            for phase in ("writing", "backlog"):
                tag_before = run.tag
                run.tag = f"{tag_before}{phase[0]}"
                writers = Writers(run, args.post_record, args.machines, args.seconds, path.env)
                if phase == "backlog":
                    for c in path.central():
                        c.stop()
                c0, m0, w0 = cpu_seconds(path.central()), cpu_seconds(machine_daemons), children_cpu()
                per0 = [cpu_seconds([c]) for c in path.central()]
                begin = time.monotonic()
                writers.start()
                writers.join()
                if phase == "backlog":
                    w1 = children_cpu()
                    for c in reversed(path.central()):
                        c.resume()
                    c0, m0 = cpu_seconds(path.central()), cpu_seconds(machine_daemons)
                    per0 = [cpu_seconds([c]) for c in path.central()]
                    begin = time.monotonic()
                n, last = 0, time.monotonic()
                while n < writers.written and time.monotonic() - last < args.settle:
                    now = len({t for t, _ in path.arrivals() if run.tag + " " in t})
                    if now > n:
                        n, last = now, time.monotonic()
                    time.sleep(0.1)
                # Until the last record came.
                seconds = last - begin
                central = cpu_seconds(path.central()) - c0
                busiest = max(cpu_seconds([c]) - p0 for c, p0 in zip(path.central(), per0))
                machines = cpu_seconds(machine_daemons) - m0
                w = (children_cpu() if phase == "writing" else w1) - w0
                print(f"{name:8} {phase:9} {n:8} {writers.written:8} {seconds:8.1f} {n / seconds:10.0f} {central / seconds:12.2f} "
                      f"{busiest / seconds:8.2f} {machines / seconds:13.2f} "
                      + (f"{w / seconds:12.2f}" if phase == "writing" else f"{'-':>12}"), flush=True)
    return 0
