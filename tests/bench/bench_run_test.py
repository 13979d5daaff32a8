#!/usr/bin/env python3
"""scripts/bench run as its user would, small, and judged by what it leaves.

    bench_run_test.py BENCH BUILD stopped SIGNAL PHASE
    bench_run_test.py BENCH BUILD empty NAME

stopped: the bench is sent SIGNAL (TERM, HUP or INT) at a random moment of
PHASE (startup: the timer running the start-up rows; services: hyperfine
running into the run's own journald and rsyslogd).  It must end as that
signal ends a process, and leave nothing: no process it started (every
one seen in its tree while it ran, and any orphan, which comes to this
test as the tree's subreaper), no process naming its work folder or its
journald namespace, no namespace settings or folders, no work folder.

empty: NAME (BENCH_CPU, BENCH_RUNS, BENCH_LOG_RUNS) set but empty reads as
unset, as a shell's ${NAME:-default} reads it: the run ends with status 0.

Ends with 77 where the phase cannot be reached here (the log services need
root, a journald namespace, rsyslogd and hyperfine), saying why.
"""

import ctypes
import glob
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
PR_SET_CHILD_SUBREAPER = 36


def stat(pid):
    """(parent, start time) of pid, None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rpartition(")")[2].split()
        return int(fields[1]), fields[19]
    except (OSError, IndexError, ValueError):
        return None


def cmdline(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return ""


def pids():
    return [int(p) for p in os.listdir("/proc") if p.isdigit()]


def tree(root):
    """Each process below root now, by pid, with its start time (a pid
    reused later is another process)."""
    children, starts = {}, {}
    for pid in pids():
        s = stat(pid)
        if s:
            children.setdefault(s[0], []).append(pid)
            starts[pid] = s[1]
    out, todo = {}, [root]
    while todo:
        for child in children.get(todo.pop(), []):
            out[child] = starts[child]
            todo.append(child)
    return out


def run_small(bench, build, env, said, **popen):
    """The bench, its words into the file said: a pipe would be held open by
    whatever it leaves running."""
    return subprocess.Popen([bench, build, "/nonexistent"], env=env, stdout=said, stderr=subprocess.STDOUT,
                            **popen)


def words(said):
    said.seek(0)
    return said.read().decode(errors="replace")


def empty(bench, build, name):
    env = dict(os.environ, BENCH_RUNS="3", BENCH_LOG_RUNS="3")
    env[name] = ""
    with tempfile.TemporaryFile() as said:
        p = run_small(bench, build, env, said)
        p.wait(timeout=300)
        out = words(said)
    if p.returncode:
        print(f"{name} set empty: the bench ended with status {p.returncode}:\n{out}")
        return 1
    return 0


def stopped(bench, build, sig_name, phase):
    sig = getattr(signal, "SIG" + sig_name)
    if phase == "services" and os.geteuid() != 0:
        print("skipped: the log services' phase needs root, for a journald namespace")
        return SKIP
    # Orphans of the bench's tree come to this process, so that none is missed.
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    env = dict(os.environ)
    env.update(dict(startup=dict(BENCH_RUNS="3000", BENCH_LOG_RUNS="3"),
                    services=dict(BENCH_RUNS="3", BENCH_LOG_RUNS="4000"))[phase])
    marker = dict(startup="/lap ", services="hyperfine ")[phase]
    work = env["TMPDIR"] = tempfile.mkdtemp(prefix="vantor-bench-stopped-")
    try:
        with tempfile.TemporaryFile() as said:
            return stopped_in(bench, build, sig, sig_name, phase, env, marker, work, said)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def stopped_in(bench, build, sig, sig_name, phase, env, marker, work, said):
    # SIGINT as a terminal gives it, not ignored as in a background job.
    p = run_small(bench, build, env, said, preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    seen, end = {}, time.monotonic() + 120
    moment = None
    while time.monotonic() < end and p.poll() is None:
        now = tree(p.pid)
        seen.update(now)
        if moment is None and any(marker in cmdline(q) + " " for q in now):
            moment = time.monotonic() + random.uniform(0, 2)
        if moment is not None and time.monotonic() >= moment:
            break
        time.sleep(0.02)
    if p.poll() is not None:
        out = words(said)
        if phase == "services" and "Log services: not measured" in out:
            print(f"skipped: {out[out.index('Log services: not measured'):].splitlines()[0]}")
            return SKIP
        print(f"the bench ended (status {p.returncode}) before its {phase} phase was seen:\n{out}")
        return 1
    seen.update(tree(p.pid))
    p.send_signal(sig)
    try:
        p.wait(timeout=60)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        print("the bench did not end within 60 s of the signal")
    out = words(said)
    time.sleep(0.5)

    while True:  # the orphans that came here and ended, reaped
        try:
            if os.waitpid(-1, os.WNOHANG)[0] == 0:
                break
        except ChildProcessError:
            break
    faults = []
    if p.returncode != -sig:
        faults.append(f"the bench ended with status {p.returncode}, not by SIG{sig_name}")
    ns = f"vantorbench-{p.pid}"
    left = {q for q, start in seen.items() if (stat(q) or (0, None))[1] == start}
    left |= {q for q in pids() if (stat(q) or (0,))[0] == os.getpid()}
    left |= {q for q in pids() if q != os.getpid() and (work in cmdline(q) or ns + " " in cmdline(q) + " ")}
    for q in sorted(left):
        faults.append(f"left running: {q} {cmdline(q)[:120]}")
        try:
            os.kill(q, signal.SIGKILL)  # by its pid: one the bench started
        except ProcessLookupError:
            pass
    with_ns = [f"/etc/systemd/journald@{ns}.conf", f"/run/systemd/journal.{ns}"]
    with_ns += glob.glob(f"/run/log/journal/*.{ns}") + glob.glob(f"/var/log/journal/*.{ns}")
    for path in with_ns + glob.glob(os.path.join(work, "*")):
        if os.path.lexists(path):
            faults.append(f"left: {path}")
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path, ignore_errors=True)
            else:
                os.unlink(path)
    for f in faults:
        print(f)
    if faults:
        print(f"after SIG{sig_name} while {phase}; the bench said:\n{out}")
    return 1 if faults else 0


def main():
    bench, build, mode, *rest = sys.argv[1:]
    return empty(bench, build, *rest) if mode == "empty" else stopped(bench, build, *rest)


if __name__ == "__main__":
    sys.exit(main())
